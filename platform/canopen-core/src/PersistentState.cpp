/*
 * Keeps stored values as an INI file with one section of hex address keys and encoded values. save
 * writes every non-constant entry and clear writes the section alone, both through replace, which
 * writes and syncs a temporary file, renames it over the state and syncs the folder. load applies
 * stored values over the defaults only after every one in range decodes.
 */
#include "qor/canopencore/PersistentState.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
    // Eight uppercase hex digits plus the terminator fill the nine bytes; 0x60460100 becomes
    // "60460100".
    std::snprintf(key, sizeof key, "%08X", address);
    return key;
}

bool writeAll(int file, const std::string& content) {
    for (std::size_t written = 0; written < content.size();) {
        // write may store fewer bytes than asked, so the loop continues from where it stopped; a
        // call interrupted by a signal is retried.
        const ssize_t count = ::write(file, content.data() + written, content.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

// The file's content on the disk before it replaces the state: else a power cut after the rename can
// leave the state empty or cut.
bool writeDurably(const std::string& path, const std::string& content) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
        return false;
    }
    const bool written = writeAll(file, content) && ::fsync(file) == 0;
    // The descriptor is closed even when writing failed, and a failed close also fails the write.
    return ::close(file) == 0 && written;
}

// The folder's entries on the disk, so that a rename in it survives a power cut.
bool syncFolder(const std::filesystem::path& folder) {
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        return false;
    }
    const bool synced = ::fsync(handle) == 0;
    return ::close(handle) == 0 && synced;
}

}  // namespace

int PersistentState::save(const ObjectDictionary& dictionary) const {
    std::string content = "[" + std::string(SECTION) + "]\n";
    for (const auto& [address, entry] : dictionary.entries()) {
        // Constant objects are left out, so a later load gives them their default from the model.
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
        // A missing folder is created first, so the first store works on a fresh path.
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            return STATUS_FILE_ERROR;
        }
    }
    const std::string temporary = m_path + ".tmp";
    if (!writeDurably(temporary, content)) {
        std::filesystem::remove(temporary, error);
        return STATUS_FILE_ERROR;
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        return STATUS_FILE_ERROR;
    }
    // A path without a folder part is relative to the working directory, which is synced instead.
    return syncFolder(path.has_parent_path() ? path.parent_path() : ".") ? STATUS_OK : STATUS_FILE_ERROR;
}

int PersistentState::load(ObjectDictionary& dictionary, std::uint16_t first, std::uint16_t last) const {
    std::ifstream file(m_path, std::ios::binary);
    if (!file.is_open()) {
        // A file that exists but will not open is an error; only a missing file falls back to what
        // the model configures.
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
            // stoul throws on a key with no hex digits or one out of range.
            address = static_cast<ObjectAddress>(std::stoul(key, &used, 16));
        } catch (const std::exception&) {
            return STATUS_FILE_ERROR;
        }
        DictionaryEntry* entry = dictionary.find(address);
        const auto index = static_cast<std::uint16_t>(address >> 16);
        // Trailing characters after the hex digits make the key unusable.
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
    // Defaults first, then stored values: an object in range with no stored value takes its
    // default, not its ParameterValue.
    dictionary.reset(first, last, ObjectDictionary::Origin::Defaults);
    for (auto& [entry, value] : values) {
        entry->value = value;
    }
    return STATUS_OK;
}

}  // namespace qor::canopencore
