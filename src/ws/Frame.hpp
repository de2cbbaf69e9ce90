#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ws {

enum class Opcode : std::uint8_t {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

// Largest payload of one outgoing frame: messages of 32768 bytes or more go out in several frames.
inline constexpr std::size_t kMaxFramePayload = 32767;
// Control frames carry at most this much payload.
inline constexpr std::size_t kMaxControlPayload = 125;

bool isControl(Opcode opcode);
// One of the six opcodes this layer knows; the others are reserved.
bool isKnown(Opcode opcode);

// Header of an unmasked frame, as a server sends it.
std::string encodeFrameHeader(Opcode opcode, bool fin, std::uint64_t payloadLength);

// Payload of a close frame: the status in network order, then the reason. A frame for "no status" is
// empty, since that status must not go on the wire.
std::string encodeClosePayload(std::uint16_t code, const std::string& reason);

// A received frame header, as it stands on the wire; nothing in it is checked yet.
struct FrameHeader {
    bool fin = false;
    std::uint8_t reserved = 0;  // the three bits an extension would use
    Opcode opcode = Opcode::Continuation;
    bool masked = false;
    std::uint64_t payloadLength = 0;
    std::array<unsigned char, 4> mask{};
    std::size_t size = 0;  // bytes of the header itself
};

// The header at the start of the bytes; nullopt until all of it has arrived.
std::optional<FrameHeader> decodeFrameHeader(std::string_view bytes);

// Applies a client's mask in place to payload bytes that begin `offset` bytes into their frame's
// payload, so that a frame can be unmasked piece by piece as it arrives.
void unmask(char* payload, std::size_t size, const std::array<unsigned char, 4>& mask, std::size_t offset);

}  // namespace ws
