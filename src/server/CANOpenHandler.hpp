#pragma once

#include <mutex>

#include "server/Handler.hpp"

namespace qor::config_server {

// "canopen" events: one object of the drive's dictionary read or written by its data type.
class CANOpenHandler : public Handler {
public:
    CANOpenHandler(qor::gxlcore::IService& service, std::mutex& driveMutex);
    ~CANOpenHandler() override = default;

    void getValue(ws::WebSocket& socket, const msg::config_server::Event& event);
    void setValue(ws::WebSocket& socket, const msg::config_server::Event& event);
};

}  // namespace qor::config_server
