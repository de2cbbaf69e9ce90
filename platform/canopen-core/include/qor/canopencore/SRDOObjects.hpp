#pragma once

#include <cstdint>

#include "qor/canopencore/ObjectDictionary.hpp"

namespace qor::canopencore {

// CiA 304: SRDO n has its communication parameters at 0x1300 + n and its mapping at 0x1380 + n.
constexpr std::uint16_t SRDO_COMMUNICATION = 0x1300;
constexpr std::uint16_t SRDO_MAPPING = 0x1380;

bool isSRDOParameter(std::uint16_t index);

// A mapping carries normal and inverted data in pairs, so its count is even; each entry is 0 or names
// an object of the dictionary with its length in bits. 7 for any other value of a mapping object.
int checkSRDOMappingValue(const ObjectDictionary& dictionary, gxlcore::ObjectAddress address,
                          const tools::EDSValue& value);

}  // namespace qor::canopencore
