/*
 * Checks that an event's parameter list exists and holds exactly the given keys in order, so
 * handlers can read the parameters by position.
 */
#include "server/EventParameters.hpp"

#include <algorithm>
#include <stdexcept>

namespace qor::config_server {

void requireParameterKeys(const msg::config_server::Event& event,
                          std::initializer_list<std::string_view> keys) {
    const auto& parameters = event.eventParameters;
    // Sizes are compared first, so std::equal never reads past either list; an absent list also
    // fails.
    const bool matches =
        parameters && parameters->size() == keys.size() &&
        std::equal(keys.begin(), keys.end(), parameters->begin(),
                   [](std::string_view key, const auto& parameter) { return parameter.key == key; });
    if (!matches) {
        throw std::runtime_error("Invalid event parameters");
    }
}

}  // namespace qor::config_server
