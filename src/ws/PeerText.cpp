/*
 * Renders peer-chosen bytes as one quoted, escaped and possibly truncated console string. For
 * example, a"b followed by a newline, with a large limit, becomes "a\"b\x0a".
 */
#include "ws/PeerText.hpp"

namespace ws {

std::string quotedPeerText(std::string_view text, std::size_t limit) {
    constexpr char kHexDigits[] = "0123456789abcdef";
    const std::string_view shown = text.substr(0, limit);
    std::string quoted = "\"";
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte > 0x7e) {
            quoted += "\\x";
            quoted += kHexDigits[byte >> 4];
            quoted += kHexDigits[byte & 0xf];
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    // The marker is appended only when bytes were actually cut; "hello" with limit 3 gives "hel"
    // in quotes followed by ....
    if (shown.size() < text.size()) {
        quoted += "...";
    }
    return quoted;
}

}  // namespace ws
