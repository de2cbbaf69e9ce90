/*
 * Lists the drive's SRDOs with their number, name and mapping flag, and finds one by scanning the
 * rows in order.
 */
#include "devices/SrdoTable.hpp"

namespace qor::config_server {

const std::array<SrdoTableRow, 10> srdoTable = {{
    {1, "SRDO_1", false},
    {2, "SRDO_2", false},
    {9, "SRDO_9", false},
    {10, "SRDO_10", true},
    {11, "SRDO_11", false},
    {12, "SRDO_12", false},
    {13, "SRDO_13", false},
    {14, "SRDO_14", false},
    {15, "SRDO_15", false},
    {16, "SRDO_16", false},
}};

std::optional<SrdoTableRow> srdoOfName(const std::string& name) {
    for (const auto& row : srdoTable) {
        if (row.name == name) {
            return row;
        }
    }
    // Any name not spelled exactly as a row's, such as "srdo_1" or "SRDO_3", gives no row.
    return std::nullopt;
}

}  // namespace qor::config_server
