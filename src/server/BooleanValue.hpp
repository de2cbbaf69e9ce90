#pragma once

#include <optional>
#include <string>

namespace qor::config_server {

// A boolean setting sent as text: "1" or "true" is true, "0" or "false" is false, letter case ignored;
// any other text means nothing.
std::optional<bool> booleanText(const std::string& text);

// The setting of a boolean text; any other text is refused with std::out_of_range "Value out of range : "
// and the text, like a number that fits no field.
bool booleanValue(const std::string& text);

}  // namespace qor::config_server
