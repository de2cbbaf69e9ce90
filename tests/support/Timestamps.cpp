/*
 * Masks timestamp values by plain string search, with no JSON parsing. Each occurrence of the key
 * text is copied through unchanged. A value that fits the fixed UTC pattern is replaced, and any
 * other value is left as it was.
 */
#include "support/Timestamps.hpp"

#include <cctype>
#include <string_view>

namespace qor::config_server::test {

namespace {

constexpr std::string_view KEY = "\"timestamp\":\"";
// 'd' matches any digit and every other character matches itself. The trailing quote makes a value
// with more digits, or text after the Z, fail to match.
constexpr std::string_view SHAPE = "dddd-dd-ddTdd:dd:dd.dddZ\"";

bool isUtcTime(std::string_view text) {
    if (text.size() < SHAPE.size()) {
        return false;
    }
    for (std::size_t i = 0; i < SHAPE.size(); ++i) {
        const bool matches =
            SHAPE[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == SHAPE[i];
        if (!matches) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string maskedTimestamps(const std::string& document, const std::string& replacement) {
    std::string masked;
    std::size_t from = 0;
    for (auto at = document.find(KEY); at != std::string::npos; at = document.find(KEY, from)) {
        const std::size_t value = at + KEY.size();
        masked.append(document, from, value - from);
        from = value;
        if (isUtcTime(std::string_view(document).substr(value))) {
            masked += replacement;
            // Skips the 24 value characters but not the closing quote, which the next append
            // copies through.
            from += SHAPE.size() - 1;
        }
    }
    return masked.append(document, from);
}

}  // namespace qor::config_server::test
