#include <fmt/format.h>

#include <stdexcept>

#include "devices/DevicesHandler.hpp"

// Not served yet.
namespace qor::config_server {

using msg::config_server::Event;

void DevicesHandler::devices(ws::WebSocket&, const Event& event) {
    throw std::runtime_error(fmt::format("Unknown event type : {}", event.eventType));
}

void DevicesHandler::deviceConfiguration(ws::WebSocket&, const Event& event) {
    throw std::runtime_error(fmt::format("Unknown event type : {}", event.eventType));
}

void DevicesHandler::getPIDProfile(ws::WebSocket&, const Event& event) {
    throw std::runtime_error(fmt::format("Unknown event type : {}", event.eventType));
}

void DevicesHandler::getVelocityMode(ws::WebSocket&, const Event& event) {
    throw std::runtime_error(fmt::format("Unknown event type : {}", event.eventType));
}

void DevicesHandler::applyConfiguration(ws::WebSocket&, const Event& event) {
    throw std::runtime_error(fmt::format("Unknown event type : {}", event.eventType));
}

void DevicesHandler::applyVelocityMode(ws::WebSocket&, const Event& event) {
    throw std::runtime_error(fmt::format("Unknown event type : {}", event.eventType));
}

void DevicesHandler::applyPIDProfile(ws::WebSocket&, const Event& event) {
    throw std::runtime_error(fmt::format("Unknown event type : {}", event.eventType));
}

}  // namespace qor::config_server
