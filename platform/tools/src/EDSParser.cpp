/*
 * Builds the EDSParser model from EDS or DCF text. The text is read with INIParserClass, and each
 * section is sorted by its name into objects, sub-index sections, name and value lists, a
 * commissioning section or a plain info section. Sub-index sections are then attached to their
 * parents and CompactSubObj is expanded where no sub-index sections exist. Sub-objects are sorted
 * and checked for duplicates, and an address map is built for getObjectByAddress. The model is
 * built in a local and assigned only at the end, so any failure leaves the parser empty.
 */
#include "qor/tools/EDSParser.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <set>

#include "qor/tools/INIParser.hpp"

namespace qor::tools {

namespace {

constexpr int LOAD_OK = 1;
constexpr int LOAD_FAILED = 5;
constexpr std::uint16_t UNSIGNED8 = 0x05;
constexpr std::uint16_t UNSIGNED32 = 0x07;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Allows at most eight hex digits with no sign or prefix, since std::stoul alone would accept a
// sign, "0x" and leading spaces; the digit check also keeps stoul from throwing. "1018" gives
// 0x1018.
bool parseHex(const std::string& text, std::uint32_t limit, std::uint32_t& value) {
    if (text.empty() || text.size() > 8 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); })) {
        return false;
    }
    value = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    return value <= limit;
}

// What an object section's name says: [1018], [1018sub2], [1018Name] or [1018Value].
struct SectionName {
    enum Kind { Object, Sub, Names, Values } kind = Object;
    std::uint16_t index = 0;
    std::uint8_t subIndex = 0;
};

bool parseSectionName(const std::string& name, SectionName& parsed) {
    std::uint32_t index = 0;
    // The first four characters must be hex, so "FileInfo" and "DeviceInfo" fail here and are
    // handled as info sections.
    if (name.size() < 4 || !parseHex(name.substr(0, 4), 0xFFFF, index)) {
        return false;
    }
    parsed.index = static_cast<std::uint16_t>(index);
    const std::string rest = lower(name.substr(4));
    if (rest.empty()) {
        parsed.kind = SectionName::Object;
        return true;
    }
    if (rest == "name" || rest == "value") {
        parsed.kind = rest == "name" ? SectionName::Names : SectionName::Values;
        return true;
    }
    std::uint32_t subIndex = 0;
    // "1018sub2" gives sub-index 2 and "1018sub0A" gives 10; "1018sub" (no digits), "1018sub100"
    // (over 0xFF) and any other suffix fail, and such names end up as info sections.
    if (rest.rfind("sub", 0) != 0 || !parseHex(rest.substr(3), 0xFF, subIndex)) {
        return false;
    }
    parsed.kind = SectionName::Sub;
    parsed.subIndex = static_cast<std::uint8_t>(subIndex);
    return true;
}

bool isCommissioning(const std::string& name) {
    const std::string key = lower(name);
    return key == "devicecomissioning" || key == "devicecommissioning";
}

// A number field such as DataType or SubNumber; `found` is false when the key is absent.
bool readNumber(const INIParserClass& ini, const std::string& section, const std::string& key,
                std::uint64_t& number, bool& found) {
    std::string text;
    // A key that is present but has an empty value counts as absent.
    found = ini.getString(key, text, section) && !text.empty();
    if (!found) {
        return true;
    }
    EDSValue value;
    // Decoding as UNSIGNED32 with node id 0 accepts decimal, hex, octal and '+' sums, with $NODEID
    // counting as 0. Results lie below 2^32, and negative values fail.
    if (!decodeEDSValue(UNSIGNED32, text, 0, value)) {
        return false;
    }
    number = std::get<std::uint64_t>(value);
    return true;
}

bool validValue(std::uint16_t dataType, const std::optional<std::string>& text) {
    EDSValue value;
    // Absent text is valid. Present text must decode for the type with $NODEID as 0, but the text
    // itself is kept as written.
    return !text || decodeEDSValue(dataType, *text, 0, value);
}

// A limit that nothing compares with (NaN) or that bounds nothing (an infinity) is no limit.
bool validLimit(std::uint16_t dataType, const std::optional<std::string>& text) {
    EDSValue value;
    if (!text) {
        return true;
    }
    if (!decodeEDSValue(dataType, *text, 0, value)) {
        return false;
    }
    const auto* real = std::get_if<double>(&value);
    return real == nullptr || std::isfinite(*real);
}

void readOptional(const INIParserClass& ini, const std::string& section, const std::string& key,
                  std::optional<std::string>& text) {
    std::string value;
    if (ini.getString(key, value, section)) {
        text = value;
    }
}

// The fields of one entry (a VAR or a sub-object); false when the section is malformed.
bool readEntry(const INIParserClass& ini, const std::string& section, EDSObject& entry) {
    static const std::set<std::string> accessTypes = {"ro", "wo", "rw", "rwr", "rww", "const"};
    std::uint64_t number = 0;
    bool found = false;
    // DataType is required and must fit 16 bits; UNSIGNED32 decoding alone would let values up to
    // 0xFFFFFFFF through.
    if (!readNumber(ini, section, "DataType", number, found) || !found || number > 0xFFFF) {
        return false;
    }
    entry.dataType = static_cast<std::uint16_t>(number);
    if (!ini.getString("AccessType", entry.accessType, section)) {
        return false;
    }
    // Access types compare in lower case, so "RW" is stored as "rw"; anything outside the set
    // rejects the section.
    entry.accessType = lower(entry.accessType);
    if (accessTypes.count(entry.accessType) == 0) {
        return false;
    }
    ini.getString("DefaultValue", entry.defaultValue, section);
    readOptional(ini, section, "LowLimit", entry.lowLimit);
    readOptional(ini, section, "HighLimit", entry.highLimit);
    readOptional(ini, section, "ParameterValue", entry.parameterValue);
    // PDOMapping may be absent, 0 or 1; a value of 2 or more rejects the section.
    if (!readNumber(ini, section, "PDOMapping", number, found) || (found && number > 1)) {
        return false;
    }
    entry.pdoMapping = found && number == 1;
    // Values and limits are only checked for decoding here; none is compared with another, so a
    // DefaultValue outside the limits still loads.
    return validValue(entry.dataType, entry.defaultValue) && validLimit(entry.dataType, entry.lowLimit) &&
           validLimit(entry.dataType, entry.highLimit) && validValue(entry.dataType, entry.parameterValue);
}

bool readObject(const INIParserClass& ini, const std::string& section, EDSObject& object) {
    ini.getString("ParameterName", object.parameterName, section);
    std::uint64_t number = EDS_OBJECT_VAR;
    bool found = false;
    // An absent ObjectType leaves number at 7, so the object is read as a VAR.
    if (!readNumber(ini, section, "ObjectType", number, found) || number > 0xFF) {
        return false;
    }
    object.objectType = static_cast<std::uint8_t>(number);
    // ARRAY and RECORD carry no DataType or AccessType of their own; their entries come from
    // sub-index sections or CompactSubObj. Every other object type goes through readEntry.
    if (object.objectType == EDS_OBJECT_ARRAY || object.objectType == EDS_OBJECT_RECORD) {
        return true;
    }
    return readEntry(ini, section, object);
}

// CompactSubObj=n: sub-index 0 holds n, sub-indexes 1 to n share the object's type and access; names
// and values come from the [xxxxName] and [xxxxValue] sections where given.
bool expandCompact(const INIParserClass& ini, const std::string& section, std::uint64_t count,
                   const std::string& names, const std::string& values, EDSObject& object) {
    EDSObject shape;
    // The sub-index fields are read from the object's own section, so that section must hold
    // DataType and AccessType. The count is at most 254, so the last sub-index is at most 0xFE.
    if (count > 0xFE || !readEntry(ini, section, shape)) {
        return false;
    }
    EDSObject highest;
    highest.index = object.index;
    highest.parameterName = "Number of entries";
    highest.dataType = UNSIGNED8;
    highest.accessType = "ro";
    // With CompactSubObj=3 on [1600] named "Map", sub-index 0 gets default "3", followed by "Map
    // 1", "Map 2" and "Map 3", each renamed by key 1, 2 or 3 of [1600Name] where present.
    highest.defaultValue = std::to_string(count);
    object.subObjects.push_back(highest);
    for (std::uint64_t sub = 1; sub <= count; ++sub) {
        EDSObject entry = shape;
        entry.index = object.index;
        entry.subIndex = static_cast<std::uint8_t>(sub);
        entry.parameterName = object.parameterName + " " + std::to_string(sub);
        // The object's own ParameterValue is not passed on to its sub-indexes; only keys of the
        // value section set one.
        entry.parameterValue.reset();
        const std::string key = std::to_string(sub);
        if (!names.empty()) {
            ini.getString(key, entry.parameterName, names);
        }
        if (!values.empty()) {
            readOptional(ini, values, key, entry.parameterValue);
            if (!validValue(entry.dataType, entry.parameterValue)) {
                return false;
            }
        }
        object.subObjects.push_back(entry);
    }
    return true;
}

EDSCommissioning readCommissioning(const INIParserClass& ini, const std::string& section) {
    EDSCommissioning commissioning;
    std::uint64_t number = 0;
    bool found = false;
    // A malformed or out-of-range NodeId or Baudrate is left unset rather than failing the load;
    // $NODEID in NodeId reads as 0.
    if (readNumber(ini, section, "NodeId", number, found) && found && number <= 0xFF) {
        commissioning.nodeId = static_cast<std::uint8_t>(number);
    }
    if (readNumber(ini, section, "Baudrate", number, found) && found && number <= 0xFFFFFFFF) {
        commissioning.baudrate = static_cast<std::uint32_t>(number);
    }
    ini.getString("NodeName", commissioning.nodeName, section);
    return commissioning;
}

}  // namespace

int EDSParser::load(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) {
        *this = EDSParser{};
        return LOAD_FAILED;
    }
    return load(stream);
}

int EDSParser::load(std::istream& stream) {
    *this = EDSParser{};
    INIParserClass ini;
    if (!ini.parse(stream, true)) {
        return LOAD_FAILED;
    }
    EDSParser model;
    std::map<std::uint16_t, EDSObject> objects;
    std::map<std::uint16_t, std::string> objectSections;
    std::map<std::uint16_t, std::string> names;
    std::map<std::uint16_t, std::string> values;
    std::vector<std::pair<SectionName, std::string>> subs;
    for (const auto& section : ini.getSections()) {
        SectionName parsed;
        if (!parseSectionName(section, parsed)) {
            if (isCommissioning(section)) {
                model.m_commissioning = readCommissioning(ini, section);
            } else {
                model.m_infoSections.push_back({section, ini.getEntries(section)});
            }
            continue;
        }
        switch (parsed.kind) {
            case SectionName::Object: {
                EDSObject object;
                object.index = parsed.index;
                if (!readObject(ini, section, object)) {
                    return LOAD_FAILED;
                }
                objects[parsed.index] = object;
                objectSections[parsed.index] = section;
                break;
            }
            case SectionName::Sub:
                // Sub-index sections are held back until every object section has been read, so a
                // [1018sub1] that comes before [1018] still finds its parent.
                subs.emplace_back(parsed, section);
                break;
            case SectionName::Names:
                names[parsed.index] = section;
                break;
            case SectionName::Values:
                values[parsed.index] = section;
                break;
        }
    }
    for (const auto& [parsed, section] : subs) {
        const auto parent = objects.find(parsed.index);
        // A sub-index section with no parent section, or whose parent is a VAR, fails the load.
        if (parent == objects.end() || parent->second.objectType == EDS_OBJECT_VAR) {
            return LOAD_FAILED;
        }
        EDSObject entry;
        entry.index = parsed.index;
        entry.subIndex = parsed.subIndex;
        ini.getString("ParameterName", entry.parameterName, section);
        if (!readEntry(ini, section, entry)) {
            return LOAD_FAILED;
        }
        parent->second.subObjects.push_back(entry);
    }
    for (auto& [index, object] : objects) {
        const std::string& section = objectSections[index];
        std::uint64_t compact = 0;
        bool found = false;
        if (!readNumber(ini, section, "CompactSubObj", compact, found)) {
            return LOAD_FAILED;
        }
        // CompactSubObj applies only when the object has no sub-index sections; if both are
        // present, the explicit sections are used and CompactSubObj is ignored. names[index] and
        // values[index] give an empty name when no such section exists, which expandCompact takes
        // as none.
        if (found && compact > 0 && object.subObjects.empty()) {
            if (!expandCompact(ini, section, compact, names[index], values[index], object)) {
                return LOAD_FAILED;
            }
        }
        std::sort(object.subObjects.begin(), object.subObjects.end(),
                  [](const EDSObject& a, const EDSObject& b) { return a.subIndex < b.subIndex; });
        // After sorting, equal sub-indexes sit next to each other, so [1018sub1] together with
        // [1018sub01] (both sub-index 1) fails the load.
        const auto duplicate = std::adjacent_find(
            object.subObjects.begin(), object.subObjects.end(),
            [](const EDSObject& a, const EDSObject& b) { return a.subIndex == b.subIndex; });
        if (duplicate != object.subObjects.end()) {
            return LOAD_FAILED;
        }
        model.m_objects.push_back(std::move(object));
    }
    for (std::size_t i = 0; i < model.m_objects.size(); ++i) {
        const EDSObject& object = model.m_objects[i];
        // Index 0x1018 gives base 0x10180000, and its sub-index 2 gives 0x10180200.
        const std::uint32_t base = static_cast<std::uint32_t>(object.index) << 16;
        if (object.objectType != EDS_OBJECT_ARRAY && object.objectType != EDS_OBJECT_RECORD) {
            // Objects other than ARRAY and RECORD answer only at sub-index 0; an ARRAY or RECORD
            // without entries gets no address.
            model.m_addresses[base] = {i, std::nullopt};
            continue;
        }
        for (std::size_t s = 0; s < object.subObjects.size(); ++s) {
            model.m_addresses[base | (static_cast<std::uint32_t>(object.subObjects[s].subIndex) << 8)] = {i,
                                                                                                          s};
        }
    }
    *this = std::move(model);
    return LOAD_OK;
}

const EDSObject* EDSParser::getObjectByAddress(std::uint32_t address) const {
    // Clearing the low byte means 0x10180220 looks up 0x10180200.
    const auto found = m_addresses.find(address & 0xFFFFFF00u);
    if (found == m_addresses.end()) {
        return nullptr;
    }
    const EDSObject& object = m_objects[found->second.first];
    return found->second.second ? &object.subObjects[*found->second.second] : &object;
}

}  // namespace qor::tools
