#pragma once

#include <string>

#include "qor/gxlcore/ObjectAddress.hpp"

namespace qor::config_server {

// The object that a "canopen" event names: "0x" or "0X", then exactly eight hexadecimal digits of either
// case (index, sub-index, length in bits). The address comes back with its length byte cleared, as the
// lookup and the typed operations take it. Any other text would name another object, or none, and is
// refused with std::invalid_argument "Invalid hex string format".
qor::gxlcore::ObjectAddress objectAddressOf(const std::string& text);

}  // namespace qor::config_server
