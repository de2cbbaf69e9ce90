#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "server/Handler.hpp"

namespace qor::config_server {

// Routes each event to the handler of its area, one event at a time across all clients.
class Handlers {
public:
    Handlers(qor::gxlcore::IService& service, std::mutex& driveMutex);

    // A failure is answered with failure feedback, then raised again to the caller.
    void process(ws::WebSocket& socket, const msg::config_server::Event& event);

private:
    std::mutex m_routingMutex;
    std::map<std::string, std::unique_ptr<Handler>> m_handlers;
};

}  // namespace qor::config_server
