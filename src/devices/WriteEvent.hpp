#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "msg/Events.hpp"
#include "server/CommunicationException.hpp"
#include "server/DecimalValue.hpp"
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

// Parameter values are decimal texts. One that does not fit its field is refused, whether the field or
// the conversion itself is too narrow for it, as a std::out_of_range like the conversion's own failures.
template <class T>
T fieldValue(const std::string& text) {
    try {
        return decimalValue<T>(text);
    } catch (const std::out_of_range&) {
        throwOutOfRange(text);
    }
}

inline std::uint32_t toUInt32(const std::string& text) {
    return fieldValue<std::uint32_t>(text);
}

inline std::uint16_t toUInt16(const std::string& text) {
    return fieldValue<std::uint16_t>(text);
}

inline std::uint8_t toUInt8(const std::string& text) {
    return fieldValue<std::uint8_t>(text);
}

inline std::int32_t toInt32(const std::string& text) {
    return fieldValue<std::int32_t>(text);
}

// A boolean setting is true only for the exact text "1".
inline bool isOne(const std::string& text) {
    return text == "1";
}

}  // namespace qor::config_server
