#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ws/WebSocket.hpp"

namespace qor::config_server::test {

// A client socket that keeps every text the service sends on it.
class RecordingSocket : public ws::WebSocket {
public:
    void send(std::string text, bool /*binary*/) override { sent.push_back(std::move(text)); }

    std::vector<std::string> sent;
};

}  // namespace qor::config_server::test
