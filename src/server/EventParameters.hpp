#pragma once

#include <initializer_list>
#include <string_view>

#include "msg/Events.hpp"

namespace qor::config_server {

// Parameters are read by position: the list must hold exactly these keys, in this order, or the event
// fails with "Invalid event parameters".
void requireParameterKeys(const msg::config_server::Event& event,
                          std::initializer_list<std::string_view> keys);

}  // namespace qor::config_server
