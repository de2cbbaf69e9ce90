#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Header of an unmasked frame, as a server sends it.
std::string encodeFrameHeader(Opcode opcode, bool fin, std::uint64_t payloadLength);

// Payload of a close frame: the status in network order, then the reason. A frame for "no status" is
// empty, since that status must not go on the wire.
std::string encodeClosePayload(std::uint16_t code, const std::string& reason);

}  // namespace ws
