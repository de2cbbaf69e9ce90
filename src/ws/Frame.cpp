#include "ws/Frame.hpp"

#include "ws/CloseStatus.hpp"

namespace ws {

bool isControl(Opcode opcode) {
    return (static_cast<std::uint8_t>(opcode) & 0x8) != 0;
}

std::string encodeFrameHeader(Opcode opcode, bool fin, std::uint64_t payloadLength) {
    std::string header;
    header.push_back(static_cast<char>((fin ? 0x80 : 0x00) | static_cast<std::uint8_t>(opcode)));
    int extensionBytes = 0;
    if (payloadLength <= 125) {
        header.push_back(static_cast<char>(payloadLength));
    } else if (payloadLength <= 0xFFFF) {
        header.push_back(static_cast<char>(126));
        extensionBytes = 2;
    } else {
        header.push_back(static_cast<char>(127));
        extensionBytes = 8;
    }
    for (int shift = 8 * (extensionBytes - 1); shift >= 0; shift -= 8) {
        header.push_back(static_cast<char>((payloadLength >> shift) & 0xFF));
    }
    return header;
}

std::string encodeClosePayload(std::uint16_t code, const std::string& reason) {
    if (code == kNoStatusCode) {
        return {};
    }
    std::string payload;
    payload.push_back(static_cast<char>(code >> 8));
    payload.push_back(static_cast<char>(code & 0xFF));
    return payload + reason;
}

}  // namespace ws
