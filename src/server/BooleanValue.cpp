/*
 * Parses boolean settings from text without regard to letter case. Text that is not recognised
 * gets the same out-of-range error that numeric fields use.
 */
#include "server/BooleanValue.hpp"

#include <algorithm>
#include <cctype>

#include "server/DecimalValue.hpp"

namespace qor::config_server {

std::optional<bool> booleanText(const std::string& text) {
    // Lowered into a copy of the same size so "TRUE" or "False" match. Each char passes through
    // unsigned char so std::tolower never sees a negative value.
    std::string lower(text.size(), '\0');
    std::transform(text.begin(), text.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "1" || lower == "true") {
        return true;
    }
    if (lower == "0" || lower == "false") {
        return false;
    }
    return std::nullopt;
}

bool booleanValue(const std::string& text) {
    const std::optional<bool> value = booleanText(text);
    if (!value) {
        throwOutOfRange(text);
    }
    return *value;
}

}  // namespace qor::config_server
