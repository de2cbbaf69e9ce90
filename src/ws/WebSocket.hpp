#pragma once

#include <string>

namespace ws {

// The socket of one client connection, as the client callback answers on it.
class WebSocket {
public:
    virtual ~WebSocket() = default;

    // Queues one message and returns at once; safe from any thread. A send on a closed or closing
    // connection is dropped, and a text that is not valid UTF-8 closes the connection with 1007 instead
    // of being sent.
    virtual void send(std::string text, bool binary) = 0;
};

}  // namespace ws
