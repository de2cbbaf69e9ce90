#pragma once

#include <cstdint>

namespace qor::gxlcore {

// Index in bits 31-16, sub-index in bits 15-8, length in bits in bits 7-0 (0 when cleared).
using ObjectAddress = std::uint32_t;

}  // namespace qor::gxlcore
