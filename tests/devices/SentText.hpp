#pragma once

#include <cstdint>
#include <string>

#include "server/Handler.hpp"
#include "support/Timestamps.hpp"

namespace qor::config_server::test {

// A sent document with its well-formed timestamp replaced by "T".
inline std::string maskedTimestamp(const std::string& text) {
    return maskedTimestamps(text, "T");
}

// The header that opens a document: the header number it takes, the masked timestamp, the request's
// type and the fixture's event id.
inline std::string headerText(std::uint32_t headerId, const std::string& type) {
    return R"({"headerId":)" + std::to_string(headerId) +
           R"(,"timestamp":"T","version":"1.0.0","eventType":")" + type + R"(","eventId":"id-7")";
}

inline std::string successFeedback(std::uint32_t headerId, const std::string& type,
                                   const std::string& message = "") {
    return headerText(headerId, type) + R"(,"progress":1.0,"error":0,"message":")" + message + R"("})";
}

// The header number the next sent document takes.
inline std::uint32_t nextHeaderId() {
    return Handler::m_headerId.load();
}

}  // namespace qor::config_server::test
