#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qor::tools {

// CiA 306 object codes.
enum EDSObjectType : std::uint8_t {
    EDS_OBJECT_VAR = 0x7,
    EDS_OBJECT_ARRAY = 0x8,
    EDS_OBJECT_RECORD = 0x9,
};

// One object of an EDS or DCF. A VAR is its own entry at sub-index 0; an ARRAY or RECORD holds its
// entries in subObjects, ordered by sub-index. Value texts are kept as written ($NODEID included).
struct EDSObject {
    std::uint16_t index = 0;
    std::uint8_t subIndex = 0;
    std::string parameterName;
    std::uint8_t objectType = EDS_OBJECT_VAR;
    std::uint16_t dataType = 0;  // CiA 301 code
    std::string accessType;      // lower case: ro, wo, rw, rwr, rww or const
    std::string defaultValue;
    std::optional<std::string> lowLimit;
    std::optional<std::string> highLimit;
    bool pdoMapping = false;
    std::optional<std::string> parameterValue;
    std::vector<EDSObject> subObjects;
};

// A section that describes no object ([FileInfo], [DeviceInfo], the object lists, ...).
struct EDSSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
};

// The [DeviceComissioning] section of a DCF (either spelling).
struct EDSCommissioning {
    std::optional<std::uint8_t> nodeId;
    std::optional<std::uint32_t> baudrate;  // kbit/s
    std::string nodeName;
};

// The parsed EDS/DCF model.
class EDSParser {
public:
    // 1 on success, 5 when the file cannot be read or is no well-formed EDS; a failed load leaves the
    // model empty.
    int load(const std::string& path);
    int load(std::istream& stream);

    // Index in bits 31-16, sub-index in bits 15-8; the length byte is ignored.
    const EDSObject* getObjectByAddress(std::uint32_t address) const;

    const std::vector<EDSObject>& getObjects() const { return m_objects; }             // by index
    const std::vector<EDSSection>& getInfoSections() const { return m_infoSections; }  // file order
    const std::optional<EDSCommissioning>& getCommissioning() const { return m_commissioning; }

private:
    std::vector<EDSObject> m_objects;
    std::vector<EDSSection> m_infoSections;
    std::optional<EDSCommissioning> m_commissioning;
    // Address with a cleared length byte -> object position, and sub-object position for ARRAY/RECORD.
    std::map<std::uint32_t, std::pair<std::size_t, std::optional<std::size_t>>> m_addresses;
};

// A decoded value: signed integers as std::int64_t; BOOLEAN and unsigned integers as std::uint64_t;
// REAL32 and REAL64 as double; strings, octet strings and types without a codec as their bytes.
using EDSValue = std::variant<std::int64_t, std::uint64_t, double, std::string>;

enum class EDSValueKind {
    Boolean,
    Signed,
    Unsigned,
    Real32,
    Real64,
    VisibleString,
    OctetString,
    Unsupported
};

struct EDSTypeInfo {
    EDSValueKind kind = EDSValueKind::Unsupported;
    unsigned bits = 0;  // width of integer and real types
};

EDSTypeInfo edsTypeInfo(std::uint16_t dataType);

// Integers in decimal, 0x hex or octal with a leading 0, negative ones with '-', terms joined by '+'
// with $NODEID in any case; signed types also take their two's complement in hex. REAL as decimal or
// as a hex bit pattern; OCTET_STRING as hex bytes; VISIBLE_STRING raw or quoted; other types (DOMAIN,
// whose files hold anything from hex to file references) as written. An empty text is zero or empty.
// False when the text is no value of the type.
bool decodeEDSValue(std::uint16_t dataType, const std::string& text, std::uint8_t nodeId, EDSValue& value);

// The text that decodeEDSValue reads back to the same value.
std::string encodeEDSValue(std::uint16_t dataType, const EDSValue& value);

// True when the value has the representation of the type and lies within its width.
bool edsValueFits(std::uint16_t dataType, const EDSValue& value);

}  // namespace qor::tools
