#pragma once

#include <cstdint>
#include <vector>

#include "qor/canopencore/ObjectDictionary.hpp"

namespace qor::canopencore {

// CRC-16-CCITT: polynomial 0x1021, start value 0, no reflection.
std::uint16_t crc16CCITT(const std::vector<std::uint8_t>& bytes);

// The signature of SRDO n over its direction, SCT, SRVT, both COB-IDs, the mapping count and each
// mapping entry's sub-index and value, little-endian; the transmission type is left out. 3 when the
// SRDO's objects are missing.
int srdoSignature(const ObjectDictionary& dictionary, std::uint8_t number, std::uint16_t& signature);

}  // namespace qor::canopencore
