#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "msg/Events.hpp"
#include "server/CommunicationException.hpp"
#include "server/EventParameters.hpp"

namespace qor::config_server {

// The try region of a write event: every failure inside it reaches the client as one of three texts,
// by what kind of failure it was.
template <class Region>
void runWrapped(Region&& region) {
    try {
        region();
    } catch (const CommunicationException& e) {
        throw std::runtime_error(fmt::format("Communication error: {}", e.what()));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(fmt::format("Parsing error: {}", e.what()));
    } catch (const std::exception& e) {
        throw std::runtime_error(fmt::format("Internal error: {}", e.what()));
    }
}

// The JSON text of an apply's one list parameter. Checked before the try region: an event without a
// parameter list fails with std::bad_optional_access, another count or key with "Invalid event parameters".
inline const std::string& listParameterText(const msg::config_server::Event& event, std::string_view key) {
    const auto& parameters = event.eventParameters.value();
    requireParameterKeys(event, {key});
    return parameters.front().value;
}

// Parameter values are decimal texts, cut to the width of their field without a range check.
inline std::uint32_t toUInt32(const std::string& text) {
    return static_cast<std::uint32_t>(std::stoul(text));
}

inline std::uint16_t toUInt16(const std::string& text) {
    return static_cast<std::uint16_t>(std::stoul(text));
}

inline std::uint8_t toUInt8(const std::string& text) {
    return static_cast<std::uint8_t>(std::stoul(text));
}

inline std::int32_t toInt32(const std::string& text) {
    return std::stoi(text);
}

// A boolean setting is true only for the exact text "1".
inline bool isOne(const std::string& text) {
    return text == "1";
}

}  // namespace qor::config_server
