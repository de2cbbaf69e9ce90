/*
 * Encodes bytes as padded Base64 and decodes it back, for DevicesHandler. Both directions stream
 * through a bit accumulator: encoding adds 8 bits per byte and emits each full 6-bit group,
 * decoding adds 6 bits per character and emits each full byte. Decoding skips whitespace and
 * throws runtime_error on characters outside the alphabet, misplaced pads and a lone trailing
 * character; missing pads are accepted.
 */
#include <fmt/format.h>

#include <array>
#include <stdexcept>

#include "devices/DevicesHandler.hpp"

// Base64 with the standard alphabet and pad characters, no line breaks.
namespace qor::config_server {

namespace {

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char PAD = '=';
constexpr std::int8_t INVALID = -1;

bool isSkipped(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

[[noreturn]] void invalidCharacter(unsigned char c) {
    throw std::runtime_error(fmt::format("Invalid Base64 character: {} (0x{:02x})", static_cast<unsigned>(c),
                                         static_cast<unsigned>(c)));
}

}  // namespace

std::string DevicesHandler::encodeBufferToBase64(const std::vector<std::uint8_t>& buffer) {
    std::string text;
    // Four characters per started group of three bytes: 4 bytes reserve 8.
    text.reserve((buffer.size() + 2) / 3 * 4);
    std::uint32_t bits = 0;
    int pending = 0;
    for (const std::uint8_t byte : buffer) {
        // Bits already emitted stay high in the word and are masked off by 0x3F.
        bits = (bits << 8) | byte;
        pending += 8;
        while (pending >= 6) {
            pending -= 6;
            text += base64Alphabet[(bits >> pending) & 0x3F];
        }
    }
    // Leftover 2 or 4 bits are filled with zero bits into one last character: one byte gives two
    // characters, then two pads.
    if (pending > 0) {
        text += base64Alphabet[(bits << (6 - pending)) & 0x3F];
    }
    while (text.size() % 4 != 0) {
        text += PAD;
    }
    return text;
}

std::vector<std::uint8_t> DevicesHandler::decodeBufferFromBase64(const std::string& text) {
    // Built once; '=' and every byte outside the alphabet map to INVALID.
    static const std::array<std::int8_t, 256> values = [] {
        std::array<std::int8_t, 256> table;
        table.fill(INVALID);
        for (std::int8_t value = 0; value < 64; ++value) {
            table[static_cast<unsigned char>(base64Alphabet[value])] = value;
        }
        return table;
    }();

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int pending = 0;
    std::size_t characters = 0;
    std::size_t pads = 0;
    unsigned char last = 0;
    for (const char character : text) {
        const auto c = static_cast<unsigned char>(character);
        if (isSkipped(c)) {
            continue;
        }
        if (c == PAD) {
            // group counts data characters in the current quartet: in "QQ==" both pads see group
            // 2, and a third pad would reach 4 and throw.
            const std::size_t group = characters % 4;
            // A lone last character carries no whole byte: the text was cut or joined there.
            if (group == 1) {
                invalidCharacter(last);
            }
            // Pads only fill the last group up to four.
            if (group == 0 || group + pads >= 4) {
                invalidCharacter(c);
            }
            ++pads;
            continue;
        }
        // Pads close the text: data after them would be a second text joined to the first.
        if (pads > 0 || values[c] == INVALID) {
            invalidCharacter(c);
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(values[c]);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            bytes.push_back(static_cast<std::uint8_t>((bits >> pending) & 0xFF));
        }
        ++characters;
        last = c;
    }
    // Unpadded text passes when its last group holds 2 or 3 characters; 1 holds only 6 bits, less
    // than a byte.
    if (characters % 4 == 1) {
        invalidCharacter(last);
    }
    return bytes;
}

}  // namespace qor::config_server
