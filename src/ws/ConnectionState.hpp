#pragma once

#include <string>

namespace ws {

// What the server knows of an accepted connection.
class ConnectionState {
public:
    ConnectionState(std::string id, std::string remoteIp);

    std::string getRemoteIp() const;
    // Decimal counter of the server's accepted connections, "0" for the first.
    std::string getId() const;

private:
    std::string m_id;
    std::string m_remoteIp;
};

}  // namespace ws
