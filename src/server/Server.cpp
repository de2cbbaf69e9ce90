#include "server/Server.hpp"

#include <cstddef>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "server/FreedMemory.hpp"

namespace qor::config_server {

namespace {

// Reading a text can take about 25 times its size in memory (a deeply nested one), so texts above this
// size are read one at a time: many clients sending the largest messages at once cannot exhaust the
// machine. Every legitimate message but an imported configuration file is far smaller.
constexpr std::size_t kLargeTextBytes = 1024 * 1024;

}  // namespace

Server::Server(std::uint32_t port, const std::string& host, qor::gxlcore::IService& service,
               std::mutex& driveMutex, OriginPolicy originPolicy)
    : m_handlers(service, driveMutex) {
    keepFreedMemoryForReuse();
    m_server = std::make_unique<ws::WebSocketServer>(
        static_cast<int>(port), host, ws::WebSocketServer::kDefaultTcpBacklog,
        ws::WebSocketServer::kDefaultMaxConnections, ws::WebSocketServer::kDefaultHandShakeTimeoutSecs,
        ws::WebSocketServer::kDefaultAddressFamily, ws::WebSocketServer::kPingIntervalSeconds);
    m_server->setOnClientMessageCallback(
        [this](std::shared_ptr<ws::ConnectionState> connectionState, ws::WebSocket& socket,
               const ws::WebSocketMessage& message) { onMessage(connectionState, socket, message); });
    m_server->setOriginCheck(
        [policy = std::move(originPolicy)](const std::string& origin) { return policy.allows(origin); });
    m_server->disablePerMessageDeflate();
}

void Server::start() {
    auto [listening, reason] = m_server->listen();
    if (!listening) {
        throw std::runtime_error("Server started failed : " + reason);
    }
    m_server->start();
    std::cout << "Server started..." << '\n';
    std::cout << "- host : " << m_server->getHost() << std::endl;
    std::cout << "- port : " << m_server->getPort() << std::endl;
}

void Server::stop() {
    m_server->stop();
    std::cout << "Server stopped" << std::endl;
}

void Server::wait() {
    m_server->wait();
}

void Server::onMessage(const std::shared_ptr<ws::ConnectionState>& connectionState, ws::WebSocket& socket,
                       const ws::WebSocketMessage& message) {
    switch (message.type) {
        case ws::WebSocketMessageType::Open:
            onOpen(*connectionState, message);
            break;
        case ws::WebSocketMessageType::Close:
            std::cout << "Client disconnected. Total clients: " +
                             std::to_string(m_clientCount.fetch_sub(1) - 1) + '\n';
            break;
        case ws::WebSocketMessageType::Message:
            if (!message.binary) {
                onText(socket, message.str);
            }
            break;
        default:
            break;
    }
}

// Written in two pieces, each at once, so that lines of different connections never mix and a reader
// who sees the count sees the rest of the block too; the supervision loop flushes the output.
void Server::onOpen(const ws::ConnectionState& connectionState, const ws::WebSocketMessage& message) {
    std::cout << "Remote ip: " + connectionState.getRemoteIp() + '\n';
    const std::int32_t count = m_clientCount.fetch_add(1) + 1;
    std::string lines = "New client connected. Total clients: " + std::to_string(count) +
                        "\nid: " + connectionState.getId() + "\nUri: " + message.openInfo.uri +
                        "\nHeaders:\n";
    for (const auto& [name, value] : message.openInfo.headers) {
        lines += '\t' + name + ": " + value + '\n';
    }
    std::cout << lines;
}

msg::config_server::Events Server::read(const std::string& text) {
    std::unique_lock largeTextTurn(m_largeTextMutex, std::defer_lock);
    if (text.size() > kLargeTextBytes) {
        largeTextTurn.lock();
    }
    return json_dto::from_json<msg::config_server::Events>(text);
}

void Server::onText(ws::WebSocket& socket, const std::string& text) {
    try {
        const auto events = read(text);
        for (const auto& event : events.events) {
            m_handlers.process(socket, event);
        }
    } catch (const std::exception& e) {
        std::cerr << std::string(e.what()) + '\n';
    }
}

}  // namespace qor::config_server
