#pragma once

#include <cstdint>

namespace qor::config_server::test {

// A TCP port on 127.0.0.1 that was free a moment ago: the system picks it, the socket is closed again.
std::uint16_t freeLoopbackPort();

}  // namespace qor::config_server::test
