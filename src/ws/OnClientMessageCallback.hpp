#pragma once

#include "ws/ConnectionState.hpp"
#include "ws/WebSocket.hpp"
#include "ws/WebSocketMessage.hpp"

#include <functional>
#include <memory>

namespace ws {

// Called on the connection's own thread, one message at a time per connection.
using OnClientMessageCallback =
    std::function<void(std::shared_ptr<ConnectionState>, WebSocket&, const WebSocketMessage&)>;

}  // namespace ws
