/*
 * Matches a record on a line shaped " ZERU <level> ctx=<n> <function>:<digits> <text>" followed by
 * a newline, where the digits are any non-empty run.
 */
#include "e2e/ServiceFixture.hpp"

#include <algorithm>
#include <cctype>

namespace qor::config_server::test {

bool hasLogRecord(const std::string& log, const std::string& level, int context, const std::string& function,
                  const std::string& text) {
    const std::string head = " ZERU " + level + " ctx=" + std::to_string(context) + " " + function + ":";
    const std::string tail = " " + text + "\n";
    // Every occurrence of the head is tried in turn. For example, " ZERU ERROR ctx=2 main:57
    // bad\n" matches the text "bad" but not "ba", and a last line without a newline never matches.
    for (auto at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        const auto line = log.begin() + static_cast<std::ptrdiff_t>(at + head.size());
        const auto digits = std::find_if_not(line, log.end(), [](char c) { return std::isdigit(c) != 0; });
        if (digits != line &&
            log.compare(static_cast<std::size_t>(digits - log.begin()), tail.size(), tail) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace qor::config_server::test
