/*
 * Decides which close statuses a peer's close frame may carry.
 */
#include "ws/CloseStatus.hpp"

namespace ws {

bool isAllowedPeerCloseCode(std::uint16_t code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

}  // namespace ws
