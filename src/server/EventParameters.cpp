#include "server/EventParameters.hpp"

#include <algorithm>

namespace qor::config_server {

bool hasParameterKeys(const msg::config_server::Event& event, std::initializer_list<std::string_view> keys) {
    const auto& parameters = event.eventParameters;
    return parameters && parameters->size() == keys.size() &&
           std::equal(keys.begin(), keys.end(), parameters->begin(),
                      [](std::string_view key, const auto& parameter) { return parameter.key == key; });
}

}  // namespace qor::config_server
