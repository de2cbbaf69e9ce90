#pragma once

#include <cstdint>

namespace ws {

// The close statuses this layer sends or reports, with the reason text it gives them.
inline constexpr std::uint16_t kNormalClosureCode = 1000;
inline constexpr const char* kNormalClosureMessage = "Normal closure";
inline constexpr std::uint16_t kProtocolErrorCode = 1002;
inline constexpr const char* kProtocolErrorMessage = "Protocol error";
// Reported when the peer's close frame carries no status; never sent.
inline constexpr std::uint16_t kNoStatusCode = 1005;
// Reported when the connection ends without a close frame; never sent.
inline constexpr std::uint16_t kAbnormalClosureCode = 1006;
inline constexpr const char* kAbnormalClosureMessage = "Abnormal closure";
inline constexpr std::uint16_t kInvalidFramePayloadDataCode = 1007;
inline constexpr const char* kInvalidFramePayloadDataMessage = "Invalid frame payload data";
inline constexpr std::uint16_t kMessageTooBigCode = 1009;
inline constexpr const char* kMessageTooBigMessage = "Message too big";

// The statuses a peer may put in its close frame: the defined ones that may go on the wire, and the
// ranges kept for libraries and applications. Any other status is a protocol error.
bool isAllowedPeerCloseCode(std::uint16_t code);

}  // namespace ws
