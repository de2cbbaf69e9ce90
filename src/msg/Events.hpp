#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/Members.hpp"

namespace qor::msg::config_server {

// One named argument of an event; every value travels as text.
struct EventParameter {
    std::string key;
    std::string value;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("key", key) & json_dto::mandatory("value", value);
    }
};

// One request. An absent parameter list differs from an empty one.
struct Event {
    std::string eventType;
    std::string eventId;
    std::optional<std::vector<EventParameter>> eventParameters;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("eventType", eventType) & json_dto::mandatory("eventId", eventId) &
            json_dto::optional("eventParameters", eventParameters);
    }
};

// The request envelope: the root of every text message a client sends.
struct Events {
    std::uint32_t headerId = 0;
    std::string timestamp;
    std::string version;
    std::vector<Event> events;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("headerId", headerId) & json_dto::mandatory("timestamp", timestamp) &
            json_dto::mandatory("version", version) & json_dto::mandatory("events", events);
    }
};

}  // namespace qor::msg::config_server
