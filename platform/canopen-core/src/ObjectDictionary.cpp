/*
 * Builds the drive's dictionary from the EDS model by decoding each plain object and each
 * sub-object of an array or record, then serves lookups, resets by index range and limit checks.
 * Addresses are keyed with the length byte cleared, so build stores and find looks up the same key
 * whatever length a caller passes.
 */
#include "qor/canopencore/ObjectDictionary.hpp"

#include <cmath>

#include "qor/canopencore/Status.hpp"

namespace qor::canopencore {

namespace {

bool decodeOptional(const tools::EDSObject& object, const std::optional<std::string>& text,
                    std::uint8_t nodeId, std::optional<tools::EDSValue>& decoded) {
    // An absent or empty text leaves the optional unset rather than failing.
    if (!text || text->empty()) {
        return true;
    }
    tools::EDSValue value;
    if (!tools::decodeEDSValue(object.dataType, *text, nodeId, value)) {
        return false;
    }
    decoded = value;
    return true;
}

bool addEntry(const tools::EDSObject& object, std::uint8_t nodeId,
              std::map<ObjectAddress, DictionaryEntry>& entries) {
    DictionaryEntry entry;
    entry.object = &object;
    if (!tools::decodeEDSValue(object.dataType, object.defaultValue, nodeId, entry.defaultValue) ||
        !decodeOptional(object, object.parameterValue, nodeId, entry.parameterValue) ||
        !decodeOptional(object, object.lowLimit, nodeId, entry.lowLimit) ||
        !decodeOptional(object, object.highLimit, nodeId, entry.highLimit)) {
        return false;
    }
    // The starting value is the DCF's ParameterValue when present, else the default, matching a
    // reset with Origin::Configured.
    entry.value = entry.parameterValue.value_or(entry.defaultValue);
    entries[ObjectDictionary::addressOf(object.index, object.subIndex)] = entry;
    return true;
}

}  // namespace

int ObjectDictionary::build(std::shared_ptr<const tools::EDSParser> model, std::uint8_t nodeId) {
    // Entries collect in a local map and replace the members only after all decode, so a failing
    // model leaves the previous dictionary intact.
    std::map<ObjectAddress, DictionaryEntry> entries;
    for (const auto& object : model->getObjects()) {
        if (object.objectType != tools::EDS_OBJECT_ARRAY && object.objectType != tools::EDS_OBJECT_RECORD) {
            if (!addEntry(object, nodeId, entries)) {
                return STATUS_FILE_ERROR;
            }
            continue;
        }
        for (const auto& sub : object.subObjects) {
            if (!addEntry(sub, nodeId, entries)) {
                return STATUS_FILE_ERROR;
            }
        }
    }
    m_model = std::move(model);
    m_nodeId = nodeId;
    m_entries = std::move(entries);
    return STATUS_OK;
}

DictionaryEntry* ObjectDictionary::find(ObjectAddress address) {
    // For example 0x60460120 and 0x60460100 both find the entry for index 0x6046, sub-index 0x01.
    const auto found = m_entries.find(address & 0xFFFFFF00u);
    return found == m_entries.end() ? nullptr : &found->second;
}

const DictionaryEntry* ObjectDictionary::find(ObjectAddress address) const {
    const auto found = m_entries.find(address & 0xFFFFFF00u);
    return found == m_entries.end() ? nullptr : &found->second;
}

void ObjectDictionary::reset(std::uint16_t first, std::uint16_t last, Origin origin) {
    for (auto& [address, entry] : m_entries) {
        const auto index = static_cast<std::uint16_t>(address >> 16);
        if (index >= first && index <= last) {
            // The range is inclusive on both ends; with first above last no entry changes.
            entry.value = origin == Origin::Configured ? entry.parameterValue.value_or(entry.defaultValue)
                                                       : entry.defaultValue;
        }
    }
}

bool ObjectDictionary::withinLimits(const DictionaryEntry& entry, const tools::EDSValue& value) {
    // An entry with neither limit accepts any value, including NaN.
    if (!entry.lowLimit && !entry.highLimit) {
        return true;
    }
    // Every comparison with NaN is false, and no limited setting is infinite.
    if (const auto* real = std::get_if<double>(&value); real != nullptr && !std::isfinite(*real)) {
        return false;
    }
    // Limits share the value's alternative, so the variant order is the numeric one.
    return !(entry.lowLimit && value < *entry.lowLimit) && !(entry.highLimit && *entry.highLimit < value);
}

}  // namespace qor::canopencore
