/*
 * Validates UTF-8 as a small state machine whose state survives between feed calls. In that state,
 * m_needed counts the continuation bytes still owed and m_low..m_high bounds the next one.
 * isValidUtf8 runs a single feed and then requires that no character is left open.
 */
#include "ws/Utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ws {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

}  // namespace

bool Utf8Validator::feed(std::string_view piece) {
    const std::size_t size = piece.size();
    std::size_t i = 0;
    while (i < size) {
        if (m_needed == 0) {
            // Plain ASCII, the bulk of every message, is passed over 32 bytes at a time.
            for (std::uint64_t words[4]; i + sizeof words <= size; i += sizeof words) {
                std::memcpy(words, piece.data() + i, sizeof words);
                // A block with any high bit set stops the fast scan, and that block is then
                // checked byte by byte from its start.
                if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0) {
                    break;
                }
            }
            if (i == size) {
                break;
            }
            const auto lead = static_cast<unsigned char>(piece[i++]);
            // The continuation range is reset before the lead byte is classified, so ASCII and
            // two-byte leads keep the default 80..BF.
            m_low = 0x80;
            m_high = 0xBF;
            if (lead < 0x80) {
                continue;
            }
            // C0 and C1 could only start overlong forms, so two-byte leads begin at C2.
            if (lead >= 0xC2 && lead <= 0xDF) {
                m_needed = 1;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                m_needed = 2;
                // After E0 the range A0..BF rejects overlong forms, and after ED the range 80..9F
                // rejects the surrogates.
                m_low = lead == 0xE0 ? 0xA0 : 0x80;
                m_high = lead == 0xED ? 0x9F : 0xBF;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                m_needed = 3;
                // After F0 the range 90..BF rejects overlong forms, and after F4 the range 80..8F
                // stops at U+10FFFF. Any lead from F5 up, or a bare continuation byte, fails.
                m_low = lead == 0xF0 ? 0x90 : 0x80;
                m_high = lead == 0xF4 ? 0x8F : 0xBF;
            } else {
                return false;
            }
            continue;
        }
        const auto byte = static_cast<unsigned char>(piece[i++]);
        if (byte < m_low || byte > m_high) {
            return false;
        }
        --m_needed;
        // Only the first continuation byte has a narrowed range; every later one goes back to
        // 80..BF.
        m_low = 0x80;
        m_high = 0xBF;
    }
    return true;
}

bool isValidUtf8(std::string_view text) {
    Utf8Validator validator;
    return validator.feed(text) && validator.complete();
}

}  // namespace ws
