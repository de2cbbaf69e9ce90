#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "msg/Events.hpp"
#include "server/Handlers.hpp"
#include "server/OriginPolicy.hpp"
#include "ws/WebSocketServer.hpp"

namespace qor::config_server {

// The service's WebSocket endpoint: turns every text message into events for the router. Browser pages
// connect only from the origins the policy allows.
class Server {
public:
    Server(std::uint32_t port, const std::string& host, qor::gxlcore::IService& service,
           std::mutex& driveMutex, OriginPolicy originPolicy);
    virtual ~Server() = default;

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void start();
    void stop();
    void wait();

private:
    void onMessage(const std::shared_ptr<ws::ConnectionState>& connectionState, ws::WebSocket& socket,
                   const ws::WebSocketMessage& message);
    void onOpen(const ws::ConnectionState& connectionState, const ws::WebSocketMessage& message);
    void onText(ws::WebSocket& socket, const std::string& text);
    msg::config_server::Events read(const std::string& text);

    std::unique_ptr<ws::WebSocketServer> m_server;
    std::atomic<std::int32_t> m_clientCount{0};
    std::mutex m_largeTextMutex;
    Handlers m_handlers;
};

}  // namespace qor::config_server
