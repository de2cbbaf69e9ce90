#pragma once

#include "ws/WebSocketMessageType.hpp"
#include "ws/WebSocketOpenInfo.hpp"

#include <cstdint>
#include <string>

namespace ws {

// One event of a connection as the client callback sees it.
struct WebSocketMessage {
    WebSocketMessageType type = WebSocketMessageType::Message;
    std::string str;  // Message: the whole payload; Fragment: this frame's; Ping/Pong: the control payload
    bool binary = false;          // Message and Fragment: sent as binary rather than text
    WebSocketOpenInfo openInfo;   // Open only
    std::uint16_t closeCode = 0;  // Close only
    std::string closeReason;      // Close only
    std::string errorReason;      // Error only
};

}  // namespace ws
