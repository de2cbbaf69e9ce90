#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::config_server {

// One SRDO of the drive.
struct SrdoTableRow {
    std::uint32_t number;
    std::string_view name;
    // The apply leaves this SRDO's mapping entries alone.
    bool mappingPassedOver;
};

// The drive's SRDOs in the order in which they are read; it has no SRDOs 3 to 8.
extern const std::array<SrdoTableRow, 10> srdoTable;

// The SRDO of an exact, case-sensitive name.
std::optional<SrdoTableRow> srdoOfName(const std::string& name);

}  // namespace qor::config_server
