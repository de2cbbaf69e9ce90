/*
 * Encodes and decodes the framing bytes of the WebSocket wire format. The server's outgoing
 * headers are built unmasked by encodeFrameHeader, and close payloads by encodeClosePayload. A
 * received header is parsed by decodeFrameHeader, which returns nullopt until every header byte is
 * present, so callers retry as more bytes arrive. The client's payload mask is removed by unmask,
 * one piece at a time.
 */
#include "ws/Frame.hpp"

#include "ws/CloseStatus.hpp"

#include <cstring>

namespace ws {

bool isControl(Opcode opcode) {
    // Bit 0x8 of the opcode marks a control frame: Close 0x8, Ping 0x9 and Pong 0xA set it, and so
    // do the reserved values 0xB to 0xF.
    return (static_cast<std::uint8_t>(opcode) & 0x8) != 0;
}

bool isKnown(Opcode opcode) {
    switch (opcode) {
        case Opcode::Continuation:
        case Opcode::Text:
        case Opcode::Binary:
        case Opcode::Close:
        case Opcode::Ping:
        case Opcode::Pong:
            return true;
    }
    // Any value read off the wire that matches no enumerator falls through the switch to here.
    return false;
}

std::string encodeFrameHeader(Opcode opcode, bool fin, std::uint64_t payloadLength) {
    std::string header;
    // First byte: FIN in the top bit and the opcode in the low four; the three reserved bits stay
    // zero.
    header.push_back(static_cast<char>((fin ? 0x80 : 0x00) | static_cast<std::uint8_t>(opcode)));
    int extensionBytes = 0;
    // Lengths up to 125 fit in the second byte itself; 126 announces a 2-byte length and 127 an
    // 8-byte one. For example, 300 gives 126 followed by 0x01 0x2C.
    if (payloadLength <= 125) {
        header.push_back(static_cast<char>(payloadLength));
    } else if (payloadLength <= 0xFFFF) {
        header.push_back(static_cast<char>(126));
        extensionBytes = 2;
    } else {
        header.push_back(static_cast<char>(127));
        extensionBytes = 8;
    }
    // The extension length is written big-endian, most significant byte first; with no extension
    // bytes the shift starts at -8 and the loop writes nothing.
    for (int shift = 8 * (extensionBytes - 1); shift >= 0; shift -= 8) {
        header.push_back(static_cast<char>((payloadLength >> shift) & 0xFF));
    }
    return header;
}

std::string encodeClosePayload(std::uint16_t code, const std::string& reason) {
    // The reason is dropped along with the status, since a close payload with a reason must begin
    // with a status.
    if (code == kNoStatusCode) {
        return {};
    }
    std::string payload;
    payload.push_back(static_cast<char>(code >> 8));
    payload.push_back(static_cast<char>(code & 0xFF));
    return payload + reason;
}

std::optional<FrameHeader> decodeFrameHeader(std::string_view bytes) {
    if (bytes.size() < 2) {
        return std::nullopt;
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    FrameHeader header;
    header.fin = (first & 0x80) != 0;
    header.reserved = static_cast<std::uint8_t>((first >> 4) & 0x7);
    header.opcode = static_cast<Opcode>(first & 0x0F);
    header.masked = (second & 0x80) != 0;
    header.payloadLength = second & 0x7F;
    const std::size_t extensionBytes = header.payloadLength == 126 ? 2 : header.payloadLength == 127 ? 8 : 0;
    // A masked frame adds four mask bytes after any extension length; for example, a masked
    // 200-byte frame has a header of 2 + 2 + 4 = 8 bytes.
    header.size = 2 + extensionBytes + (header.masked ? header.mask.size() : 0);
    if (bytes.size() < header.size) {
        return std::nullopt;
    }
    if (extensionBytes > 0) {
        // The 7-bit value 126 or 127 is only a marker and is replaced by the big-endian length
        // that follows it.
        header.payloadLength = 0;
        for (std::size_t i = 0; i < extensionBytes; ++i) {
            header.payloadLength = (header.payloadLength << 8) | static_cast<unsigned char>(bytes[2 + i]);
        }
    }
    if (header.masked) {
        std::memcpy(header.mask.data(), bytes.data() + 2 + extensionBytes, header.mask.size());
    }
    return header;
}

void unmask(char* payload, std::size_t size, const std::array<unsigned char, 4>& mask, std::size_t offset) {
    // The mask is rotated to start at the key byte for `offset`; for example, offset 5 gives
    // mask[1], mask[2], mask[3], mask[0].
    std::array<unsigned char, 4> inStep{};
    for (std::size_t i = 0; i < inStep.size(); ++i) {
        inStep[i] = mask[(offset + i) % 4];
    }
    // Eight bytes at a time; the key repeats every four bytes, so whole words keep it in step.
    std::uint64_t key = 0;
    // Two copies of the rotated key are laid in memory order, so each 8-byte XOR matches the
    // byte-wise mask on any endianness.
    std::memcpy(&key, inStep.data(), 4);
    std::memcpy(reinterpret_cast<char*>(&key) + 4, inStep.data(), 4);
    std::size_t i = 0;
    for (; i + sizeof key <= size; i += sizeof key) {
        std::uint64_t word = 0;
        std::memcpy(&word, payload + i, sizeof word);
        word ^= key;
        std::memcpy(payload + i, &word, sizeof word);
    }
    // The tail index still counts from the start of this piece, so inStep[i % 4] stays in step
    // with the words before it.
    for (; i < size; ++i) {
        payload[i] = static_cast<char>(payload[i] ^ inStep[i % 4]);
    }
}

}  // namespace ws
