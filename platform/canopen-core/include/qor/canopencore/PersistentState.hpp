#pragma once

#include <cstdint>
#include <string>

#include "qor/canopencore/ObjectDictionary.hpp"

namespace qor::canopencore {

// The drive's non-volatile memory: the stored values of every object that is not constant, one file.
class PersistentState {
public:
    explicit PersistentState(std::string path) : m_path(std::move(path)) {}

    // Writes a temporary file and renames it over the state, so a crash leaves the old state whole.
    int save(const ObjectDictionary& dictionary) const;

    // Puts the stored values of indexes first to last into the dictionary; nothing when no state was
    // stored. 5 when the state cannot be read, and then nothing is changed.
    int load(ObjectDictionary& dictionary, std::uint16_t first, std::uint16_t last) const;

    int clear() const;

private:
    std::string m_path;
};

}  // namespace qor::canopencore
