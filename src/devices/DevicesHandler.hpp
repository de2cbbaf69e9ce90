#pragma once

#include <mutex>

#include "server/Handler.hpp"

namespace qor::config_server {

// "devices" events: reading and applying the configuration areas of the connected drive.
class DevicesHandler : public Handler {
public:
    DevicesHandler(qor::gxlcore::IService& service, std::mutex& driveMutex);
    ~DevicesHandler() override = default;
};

}  // namespace qor::config_server
