#pragma once

#include <string_view>

namespace ws {

// Checks UTF-8 piece by piece, as the fragments of a message arrive: a character may be split between
// two pieces. Well-formed means no overlong forms, no surrogates and nothing above U+10FFFF.
class Utf8Validator {
public:
    // False from the first byte that cannot be part of well-formed UTF-8 on.
    bool feed(std::string_view piece);
    // True when every character fed so far is complete.
    bool complete() const { return m_needed == 0; }

private:
    unsigned m_needed = 0;  // continuation bytes the open character still needs
    // The range the next continuation byte must lie in; it narrows after E0, ED, F0 and F4.
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
};

bool isValidUtf8(std::string_view text);

}  // namespace ws
