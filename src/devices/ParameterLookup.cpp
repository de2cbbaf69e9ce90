/*
 * Finds event parameters by key and converts the core's CAN device record into the reply's CAN
 * interface.
 */
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "devices/DevicesHandler.hpp"

namespace qor::config_server {

using msg::config_server::EventParameter;

bool findKey(const std::vector<EventParameter>& parameters, const std::string& key) {
    return std::any_of(parameters.begin(), parameters.end(),
                       [&](const EventParameter& parameter) { return parameter.key == key; });
}

// With duplicate keys the first one wins, and its position is returned as an int.
int findIndex(const std::vector<EventParameter>& parameters, const std::string& key) {
    const auto it = std::find_if(parameters.begin(), parameters.end(),
                                 [&](const EventParameter& parameter) { return parameter.key == key; });
    if (it == parameters.end()) {
        throw std::runtime_error(fmt::format("Key not found: {}", key));
    }
    return static_cast<int>(it - parameters.begin());
}

msg::config_server::CANInterface transform(const qor::gxlcore::ICoreService::CanDeviceInformation& device) {
    // Built from name, bitrate, active and vcan, in that order.
    return {device.name, device.bitrate, device.active, device.vcan};
}

}  // namespace qor::config_server
