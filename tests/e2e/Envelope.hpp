/*
 * Builds request envelopes as raw JSON text by joining strings, so the text holds exactly what
 * callers pass, escape sequences included.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qor::config_server::test {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// One event of a request envelope as JSON text; the parameter list is left out when absent.
inline std::string eventJson(const std::string& type, const std::string& id, const Parameters* parameters) {
    std::string text = R"({"eventType":")" + type + R"(","eventId":")" + id + R"(")";
    if (parameters != nullptr) {
        text += R"(,"eventParameters":[)";
        // Starting with an empty separator and then using a comma means there is no trailing
        // comma, and an empty list gives [].
        const char* separator = "";
        for (const auto& [key, value] : *parameters) {
            text += std::string(separator) + R"({"key":")" + key + R"(","value":")" + value + R"("})";
            separator = ",";
        }
        text += "]";
    }
    return text + "}";
}

inline std::string eventJson(const std::string& type, const std::string& id, const Parameters& parameters) {
    return eventJson(type, id, &parameters);
}

inline std::string eventJson(const std::string& type, const std::string& id) {
    return eventJson(type, id, nullptr);
}

inline std::string envelope(const std::vector<std::string>& events) {
    // The header values are fixed; answers come back with header ids of their own, starting from
    // zero.
    std::string text = R"({"headerId":1,"timestamp":"2026-12-15T08:00:00.000Z","version":"1.0.0","events":[)";
    const char* separator = "";
    for (const auto& event : events) {
        text += separator + event;
        separator = ",";
    }
    return text + "]}";
}

}  // namespace qor::config_server::test
