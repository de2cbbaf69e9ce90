#pragma once

#include <string>

#include "msg/MessageHeader.hpp"

// A filled header and the text with which every written reply then begins (its closing brace open).
inline qor::msg::config_server::MessageHeader testHeader(const std::string& eventType) {
    return {7, "2024-01-02T03:04:05.006Z", "1.0.0", eventType, "id-1"};
}

inline std::string testHeaderText(const std::string& eventType) {
    return R"({"headerId":7,"timestamp":"2024-01-02T03:04:05.006Z","version":"1.0.0","eventType":")" +
           eventType + R"(","eventId":"id-1")";
}
