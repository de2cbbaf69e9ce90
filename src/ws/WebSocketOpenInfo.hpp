#pragma once

#include "ws/WebSocketHttpHeaders.hpp"

#include <string>

namespace ws {

// The opening handshake request of a connection.
struct WebSocketOpenInfo {
    std::string uri;  // request target, any path
    WebSocketHttpHeaders headers;
};

}  // namespace ws
