#include "support/FreePort.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace qor::config_server::test {

namespace {

// Below Linux's default ephemeral range (32768 to 60999).
constexpr unsigned FIRST_PORT = 20000;
constexpr unsigned PORT_COUNT = 12000;

bool bindable(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return free;
}

}  // namespace

std::uint16_t freeLoopbackPort() {
    // Each test process starts at its own place in the range and walks on from there, so that processes
    // running side by side do not pick the same port.
    static std::atomic<unsigned> next{static_cast<unsigned>(getpid()) * 97};
    for (unsigned tried = 0; tried < PORT_COUNT; ++tried) {
        const auto port = static_cast<std::uint16_t>(FIRST_PORT + next++ % PORT_COUNT);
        if (bindable(port)) {
            return port;
        }
    }
    throw std::runtime_error("no free loopback port below the ephemeral range");
}

}  // namespace qor::config_server::test
