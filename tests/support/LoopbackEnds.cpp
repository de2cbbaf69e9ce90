#include "support/LoopbackEnds.hpp"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace qor::config_server::test {

namespace {

// The port of the address the call gives for the descriptor; nullopt for anything but an IPv4 socket
// that has that address.
template <typename GetName>
std::optional<int> portOf(int fd, GetName getName) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getName(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sin_family != AF_INET) {
        return std::nullopt;
    }
    return ntohs(address.sin_port);
}

int queued(int fd, unsigned long request) {
    int bytes = -1;
    return ::ioctl(fd, request, &bytes) == 0 ? bytes : -1;
}

}  // namespace

std::optional<LoopbackEnds> loopbackEndsOf(int port) {
    std::vector<int> servers;
    std::vector<int> clients;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        const auto local = portOf(fd, ::getsockname);
        const auto peer = portOf(fd, ::getpeername);
        if (!local || !peer) {
            continue;
        }
        if (*local == port) {
            servers.push_back(fd);
        } else if (*peer == port) {
            clients.push_back(fd);
        }
    }
    if (servers.size() != 1 || clients.size() != 1) {
        return std::nullopt;
    }
    return LoopbackEnds{servers.front(), clients.front()};
}

bool waitUntilReadByServer(const LoopbackEnds& ends, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Nothing left unacknowledged at the client means all of it has reached the server's receive
    // queue; an empty queue after that means the server has read it.
    while (queued(ends.client, SIOCOUTQ) != 0 || queued(ends.server, SIOCINQ) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace qor::config_server::test
