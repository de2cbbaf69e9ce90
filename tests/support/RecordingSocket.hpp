#pragma once

#include <string>
#include <vector>

#include "ws/WebSocket.hpp"

namespace qor::config_server::test {

// A client socket that keeps every text the service sends on it.
class RecordingSocket : public ws::WebSocket {
public:
    void send(const std::string& text, bool /*binary*/) override { sent.push_back(text); }

    std::vector<std::string> sent;
};

}  // namespace qor::config_server::test
