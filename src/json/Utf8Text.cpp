#include "json/Utf8Text.hpp"

#include <cstddef>
#include <string_view>

namespace json_dto::detail {
namespace {

// The length of the well-formed character that begins the text with a byte past ASCII, 0 when none
// does: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t characterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if (next < low || next > high) {
            return 0;
        }
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

}  // namespace

std::string asUtf8(std::string text) {
    const std::string_view view(text);
    std::string repaired;
    std::size_t copied = 0;  // the bytes of the text that the repaired one holds so far
    std::size_t at = 0;
    while (at < view.size()) {
        if (static_cast<unsigned char>(view[at]) < 0x80) {
            ++at;
            continue;
        }
        if (const std::size_t length = characterLength(view.substr(at))) {
            at += length;
            continue;
        }
        repaired.append(view.substr(copied, at - copied));
        const auto code = static_cast<unsigned char>(view[at]);
        repaired += static_cast<char>(0xC0 | (code >> 6));
        repaired += static_cast<char>(0x80 | (code & 0x3F));
        copied = ++at;
    }
    if (copied == 0) {
        return text;
    }
    repaired.append(view.substr(copied));
    return repaired;
}

}  // namespace json_dto::detail
