#pragma once

#include <cstdint>

namespace qor::config_server::test {

// A TCP port on 127.0.0.1 that was free a moment ago. It lies below the system's ephemeral range, so that
// no client socket of a test running beside this one takes it before the service binds it.
std::uint16_t freeLoopbackPort();

}  // namespace qor::config_server::test
