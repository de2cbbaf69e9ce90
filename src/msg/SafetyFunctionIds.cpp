/*
 * Turns each safety-function id into its wire name: a prefix followed by the one-based position.
 * Any position at or past the function count is clamped to the last number.
 */
#include "msg/SafetyFunctionIds.hpp"

namespace qor::msg::config_server {
namespace {

std::string numberedName(const char* prefix, std::uint32_t functionCount, std::uint32_t position) {
    // With count 2, as for "SDI": position 0 gives "SDI1", position 1 gives "SDI2", and position 7
    // also gives "SDI2".
    return prefix + std::to_string(position < functionCount ? position + 1 : functionCount);
}

}  // namespace

std::string safetyFunctionName(SafeTorqueOffId id) {
    return numberedName("STO", 1, id);
}

std::string safetyFunctionName(SafeMaximumSpeedId id) {
    return numberedName("SMS", 1, id);
}

std::string safetyFunctionName(SafeDirectionId id) {
    return numberedName("SDI", 2, id);
}

std::string safetyFunctionName(SafelyLimitedSpeedId id) {
    return numberedName("SLS", 8, id);
}

std::string safetyFunctionName(SafelyLimitedSpeedAsymmetricId id) {
    return numberedName("SLSa", 8, id);
}

std::string safetyFunctionName(SafeBrakeControlId id) {
    return numberedName("SBC", 3, id);
}

}  // namespace qor::msg::config_server
