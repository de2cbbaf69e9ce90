#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "qor/tools/EDSParser.hpp"

namespace qor::canopencore {

// Index in bits 31-16, sub-index in bits 15-8, length in bits in bits 7-0 (ignored by the dictionary).
using ObjectAddress = std::uint32_t;

// One sub-object of the drive: its description in the EDS and its current value.
struct DictionaryEntry {
    const tools::EDSObject* object = nullptr;
    tools::EDSValue value;
    tools::EDSValue defaultValue;
    std::optional<tools::EDSValue> parameterValue;  // what a DCF configures
    std::optional<tools::EDSValue> lowLimit;
    std::optional<tools::EDSValue> highLimit;
};

// The drive's object dictionary, keyed by address with a cleared length byte.
class ObjectDictionary {
public:
    // Takes every sub-object of the model with its default; 5 when a default, a parameter value or a
    // limit is no value of its type.
    int build(std::shared_ptr<const tools::EDSParser> model, std::uint8_t nodeId);

    DictionaryEntry* find(ObjectAddress address);
    const DictionaryEntry* find(ObjectAddress address) const;

    std::map<ObjectAddress, DictionaryEntry>& entries() { return m_entries; }
    const std::map<ObjectAddress, DictionaryEntry>& entries() const { return m_entries; }

    // What a reset puts into an object: its DefaultValue, or what the file configures (a DCF's
    // ParameterValue where it has one, else the default).
    enum class Origin { Defaults, Configured };
    void reset(std::uint16_t first, std::uint16_t last, Origin origin);

    std::uint8_t nodeId() const { return m_nodeId; }

    static bool withinLimits(const DictionaryEntry& entry, const tools::EDSValue& value);
    static ObjectAddress addressOf(std::uint16_t index, std::uint8_t subIndex) {
        return (static_cast<ObjectAddress>(index) << 16) | (static_cast<ObjectAddress>(subIndex) << 8);
    }

private:
    std::shared_ptr<const tools::EDSParser> m_model;
    std::uint8_t m_nodeId = 0;
    std::map<ObjectAddress, DictionaryEntry> m_entries;
};

}  // namespace qor::canopencore
