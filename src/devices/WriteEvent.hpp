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
#include "server/WholeText.hpp"

namespace qor::config_server {

// The try region of a write event: every failure inside it reaches the client as one of three texts,
// by what kind of failure it was.
template <class Region>
void runWrapped(Region&& region) {
    using Wrapped = WholeTextError<std::runtime_error>;
    try {
        region();
    } catch (const CommunicationException& e) {
        throw Wrapped(fmt::format("Communication error: {}", failureText(e)));
    } catch (const std::runtime_error& e) {
        throw Wrapped(fmt::format("Parsing error: {}", failureText(e)));
    } catch (const std::exception& e) {
        throw Wrapped(fmt::format("Internal error: {}", failureText(e)));
    }
}

// The JSON text of an apply's one list parameter. Checked before the try region: an event without a
// parameter list fails with std::bad_optional_access, another count or key with "Invalid event parameters".
inline const std::string& listParameterText(const msg::config_server::Event& event, std::string_view key) {
    const auto& parameters = event.eventParameters.value();
    requireParameterKeys(event, {key});
    return parameters.front().value;
}

// Parameter values are decimal texts, converted as every value text is.
inline std::uint32_t toUInt32(const std::string& text) {
    return decimalValue<std::uint32_t>(text);
}

inline std::uint16_t toUInt16(const std::string& text) {
    return decimalValue<std::uint16_t>(text);
}

inline std::uint8_t toUInt8(const std::string& text) {
    return decimalValue<std::uint8_t>(text);
}

inline std::int32_t toInt32(const std::string& text) {
    return decimalValue<std::int32_t>(text);
}

}  // namespace qor::config_server
