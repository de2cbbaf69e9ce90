#pragma once

#include <chrono>
#include <optional>

namespace qor::config_server::test {

// Both ends, in this process, of the one TCP connection that a test's client has opened to a server
// running in the same process: the server's accepted socket and the client's own.
struct LoopbackEnds {
    int server = -1;
    int client = -1;
};

// The ends of the connection to `port`; nullopt unless exactly one such connection is open.
std::optional<LoopbackEnds> loopbackEndsOf(int port);

// Waits until all that the client end has written has reached the server end and has been read there,
// so that the next write reaches the server's reader as a piece of its own. False after `patience`.
bool waitUntilReadByServer(const LoopbackEnds& ends, std::chrono::milliseconds patience);

}  // namespace qor::config_server::test
