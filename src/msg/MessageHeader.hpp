#pragma once

#include <cstdint>
#include <string>

#include "json/Members.hpp"

namespace qor::msg::config_server {

// The members that open every record the service sends; each outgoing record derives from it and
// writes it first.
struct MessageHeader {
    std::uint32_t headerId = 0;
    std::string timestamp;
    std::string version;
    std::string eventType;
    std::string eventId;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("headerId", headerId) & json_dto::mandatory("timestamp", timestamp) &
            json_dto::mandatory("version", version) & json_dto::mandatory("eventType", eventType) &
            json_dto::mandatory("eventId", eventId);
    }
};

}  // namespace qor::msg::config_server
