#include "qor/canopencore/PersistentState.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "qor/canopencore/Status.hpp"
#include "qor/tools/INIParser.hpp"

namespace qor::canopencore {

namespace {

constexpr const char* SECTION = "StoredValues";

std::string addressKey(ObjectAddress address) {
    char key[9];
    std::snprintf(key, sizeof key, "%08X", address);
    return key;
}

}  // namespace

int PersistentState::save(const ObjectDictionary& dictionary) const {
    std::string content = "[" + std::string(SECTION) + "]\n";
    for (const auto& [address, entry] : dictionary.entries()) {
        if (entry.object->accessType != "const") {
            content +=
                addressKey(address) + "=" + tools::encodeEDSValue(entry.object->dataType, entry.value) + "\n";
        }
    }
    return replace(content);
}

int PersistentState::clear() const {
    return replace("[" + std::string(SECTION) + "]\n");
}

int PersistentState::replace(const std::string& content) const {
    std::error_code error;
    const std::filesystem::path path(m_path);
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            return STATUS_FILE_ERROR;
        }
    }
    const std::string temporary = m_path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << content;
        file.close();
        if (!file) {
            std::filesystem::remove(temporary, error);
            return STATUS_FILE_ERROR;
        }
    }
    std::filesystem::rename(temporary, path, error);
    return error ? STATUS_FILE_ERROR : STATUS_OK;
}

int PersistentState::load(ObjectDictionary& dictionary, std::uint16_t first, std::uint16_t last) const {
    std::ifstream file(m_path, std::ios::binary);
    if (!file.is_open()) {
        if (std::filesystem::exists(m_path)) {
            return STATUS_FILE_ERROR;
        }
        dictionary.reset(first, last, ObjectDictionary::Origin::Configured);
        return STATUS_OK;
    }
    tools::INIParserClass ini;
    if (!ini.parse(file, true) || !ini.hasSection(SECTION)) {
        return STATUS_FILE_ERROR;
    }
    // Decode everything first: a damaged state changes nothing.
    std::vector<std::pair<DictionaryEntry*, tools::EDSValue>> values;
    for (const auto& [key, text] : ini.getEntries(SECTION)) {
        std::size_t used = 0;
        ObjectAddress address = 0;
        try {
            address = static_cast<ObjectAddress>(std::stoul(key, &used, 16));
        } catch (const std::exception&) {
            return STATUS_FILE_ERROR;
        }
        DictionaryEntry* entry = dictionary.find(address);
        const auto index = static_cast<std::uint16_t>(address >> 16);
        if (used != key.size()) {
            return STATUS_FILE_ERROR;
        }
        // Objects that the EDS no longer has, or that lie outside the range, keep their values.
        if (entry == nullptr || index < first || index > last) {
            continue;
        }
        tools::EDSValue value;
        if (!tools::decodeEDSValue(entry->object->dataType, text, dictionary.nodeId(), value)) {
            return STATUS_FILE_ERROR;
        }
        values.emplace_back(entry, value);
    }
    dictionary.reset(first, last, ObjectDictionary::Origin::Defaults);
    for (auto& [entry, value] : values) {
        entry->value = value;
    }
    return STATUS_OK;
}

}  // namespace qor::canopencore
