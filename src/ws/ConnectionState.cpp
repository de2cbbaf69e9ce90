/*
 * Holds a connection's id and remote IP, both fixed at construction and returned by value from the
 * getters.
 */
#include "ws/ConnectionState.hpp"

#include <utility>

namespace ws {

ConnectionState::ConnectionState(std::string id, std::string remoteIp)
    : m_id(std::move(id)), m_remoteIp(std::move(remoteIp)) {}

std::string ConnectionState::getRemoteIp() const {
    return m_remoteIp;
}

std::string ConnectionState::getId() const {
    return m_id;
}

}  // namespace ws
