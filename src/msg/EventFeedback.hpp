#pragma once

#include <cstdint>
#include <string>

#include "json/Members.hpp"
#include "msg/MessageHeader.hpp"

namespace qor::msg::config_server {

// The answer of every event that sends no reply record, and of every failure.
struct EventFeedback : MessageHeader {
    double progress = 0.0;
    std::int32_t error = 0;
    std::string message;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        io& json_dto::mandatory("progress", progress) & json_dto::mandatory("error", error) &
            json_dto::mandatory("message", message);
    }
};

}  // namespace qor::msg::config_server
