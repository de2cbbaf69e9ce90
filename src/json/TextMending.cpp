#include "json/TextMending.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace json_dto::detail {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// False when one of the eight bytes at `at` may be a control character or lie past ASCII. A byte below
// 0x20 borrows from the next one, which can only make that one look suspect too.
bool plainAscii(std::string_view text, std::size_t at) {
    if (at + sizeof(std::uint64_t) > text.size()) {
        return false;
    }
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    return ((word | (word - kOnes * 0x20)) & kHighBits) == 0;
}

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

void appendMended(std::string& mended, unsigned char code) {
    if (code < 0x20) {
        constexpr char kHexDigits[] = "0123456789ABCDEF";
        mended += "\\u00";
        mended += kHexDigits[code >> 4];
        mended += kHexDigits[code & 0xF];
        return;
    }
    mended += static_cast<char>(0xC0 | (code >> 6));
    mended += static_cast<char>(0x80 | (code & 0x3F));
}

}  // namespace

void markControlCharacters(char* text, std::size_t size) {
    const std::string_view view(text, size);
    for (std::size_t at = 0; at < size;) {
        if (plainAscii(view, at)) {
            at += sizeof(std::uint64_t);
            continue;
        }
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x1A && c <= 0x1F) {
            text[at] = 0x01;
        }
        ++at;
    }
}

std::string mendedText(std::string text) {
    const std::string_view view(text);
    std::string mended;
    std::size_t copied = 0;  // the bytes of the text that the mended one holds so far
    std::size_t at = 0;
    while (at < view.size()) {
        if (plainAscii(view, at)) {
            at += sizeof(std::uint64_t);
            continue;
        }
        const auto c = static_cast<unsigned char>(view[at]);
        if (c >= 0x20 && c < 0x80) {
            ++at;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t length = characterLength(view.substr(at))) {
                at += length;
                continue;
            }
        }
        mended.append(view.substr(copied, at - copied));
        appendMended(mended, c);
        copied = ++at;
    }
    if (copied == 0) {
        return text;
    }
    mended.append(view.substr(copied));
    return mended;
}

}  // namespace json_dto::detail
