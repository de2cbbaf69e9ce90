#pragma once

#include "e2e/Envelope.hpp"

namespace qor::config_server::test {

// CAN settings other than the bundled drive's defaults.
inline const Parameters APPLIED_CAN_CONFIGURATION = {
    {"node_id", "9"},
    {"bit_timing", "4"},
    {"rt_activated", "1"},
    {"producer_time", "250"},
    {"can_id_emcy", "153"},
    {"can_id_sync", "129"},
    {"communication_error_code", "1"},
    {"emergency_error_code", "2"},
    {"emergency_warning_code", "0"},
};

}  // namespace qor::config_server::test
