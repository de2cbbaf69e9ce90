#pragma once

#include <string>

#include "server/CommunicationException.hpp"

namespace qor::config_server {

inline constexpr int CORE_SUCCESS = 1;

// A core operation is called once; any status but success fails the event with the status.
inline void checkStatus(int status) {
    if (status != CORE_SUCCESS) {
        throw CommunicationException("Internal error : " + std::to_string(status));
    }
}

}  // namespace qor::config_server
