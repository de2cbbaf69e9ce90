#include <fmt/format.h>

#include <stdexcept>

#include "devices/DevicesHandler.hpp"

// Not served yet.
namespace qor::config_server {

using msg::config_server::Event;

void DevicesHandler::getSRDOsConfiguration(ws::WebSocket&, const Event& event) {
    throw std::runtime_error(fmt::format("Unknown event type : {}", event.eventType));
}

void DevicesHandler::applySRDOsConfiguration(ws::WebSocket&, const Event& event) {
    throw std::runtime_error(fmt::format("Unknown event type : {}", event.eventType));
}

}  // namespace qor::config_server
