#pragma once

#include <cstdint>
#include <string>

#include "qor/canopencore/ObjectDictionary.hpp"

namespace qor::canopencore {

// The drive's non-volatile memory: the stored values of every object that is not constant, one file.
// Until the first store or restore there is no file, and the memory holds what the drive's file
// configures: a DCF describes a configured device.
class PersistentState {
public:
    explicit PersistentState(std::string path) : m_path(std::move(path)) {}

    // Writes a temporary file, flushes it, renames it over the state and flushes the folder, so neither a
    // crash nor a power cut leaves a state that is not whole. 5 when any of these fails.
    int save(const ObjectDictionary& dictionary) const;

    // Resets the objects of indexes first to last to what the memory holds: the defaults with the stored
    // values over them, or what the file configures when nothing was ever stored. 5 when the state
    // cannot be read, and then nothing is changed.
    int load(ObjectDictionary& dictionary, std::uint16_t first, std::uint16_t last) const;

    // Stores no value at all: every object takes its default at the following resets, until a store.
    int clear() const;

private:
    int replace(const std::string& content) const;

    std::string m_path;
};

}  // namespace qor::canopencore
