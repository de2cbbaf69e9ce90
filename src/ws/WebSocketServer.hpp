#pragma once

#include "ws/Connection.hpp"
#include "ws/OnClientMessageCallback.hpp"
#include "ws/OriginCheck.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <sys/socket.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ws {

// A plain WebSocket server on IPv4: one accept thread, one thread per client connection (handshake, then
// its messages, the callback running on it), and a reaper thread that joins finished connection threads.
class WebSocketServer {
public:
    static constexpr int kDefaultTcpBacklog = 5;
    static constexpr std::size_t kDefaultMaxConnections = 128;
    static constexpr int kDefaultHandShakeTimeoutSecs = 3;
    static constexpr int kDefaultAddressFamily = AF_INET;
    static constexpr int kPingIntervalSeconds = -1;

    // Port 0 takes a free port, which getPort reports after listen. The server listens on IPv4 and
    // never sends pings: the address family and ping interval are taken for the callers' sake only.
    WebSocketServer(int port, const std::string& host, int backlog, std::size_t maxConnections,
                    int handshakeTimeoutSecs, int addressFamily, int pingIntervalSeconds);
    ~WebSocketServer();

    WebSocketServer(const WebSocketServer&) = delete;
    WebSocketServer& operator=(const WebSocketServer&) = delete;

    // Set before start; called on the connection threads.
    void setOnClientMessageCallback(OnClientMessageCallback callback);
    // Set before start; without one, every origin is accepted.
    void setOriginCheck(OriginCheck check);
    // The layer has no compression, so the extension is always refused; kept for callers that ask.
    void disablePerMessageDeflate();

    // Binds and listens; on failure false with a reason naming the step, the address and port and the
    // system's error text.
    std::pair<bool, std::string> listen();
    // Starts accepting on the server's own threads and returns at once.
    void start();
    // Stops accepting, closes every client with 1000 "Normal closure" and joins every thread; so it must
    // not be called from the callback.
    void stop();
    // Returns once the server has been stopped.
    void wait();

    std::string getHost() const;
    int getPort() const;

private:
    struct Session {
        std::shared_ptr<Connection> connection;
        std::thread thread;
    };

    void acceptNext();
    void admit(boost::asio::ip::tcp::socket socket);
    void finished(std::uint64_t id);
    void reap();
    std::vector<std::shared_ptr<Connection>> liveConnections();

    int m_port;
    std::string m_host;
    int m_backlog;
    std::size_t m_maxConnections;
    int m_handshakeTimeoutSecs;
    OnClientMessageCallback m_onClientMessage;
    OriginCheck m_originCheck;

    boost::asio::io_context m_acceptContext;
    boost::asio::ip::tcp::acceptor m_acceptor{m_acceptContext};
    // Accepted sockets belong here, where nothing runs: no thread wakes up for their traffic, which
    // their connection threads serve on their own.
    boost::asio::io_context m_connectionContext;
    std::thread m_acceptThread;
    std::thread m_reaperThread;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::uint64_t, Session> m_sessions;
    std::vector<std::uint64_t> m_finished;
    std::size_t m_running = 0;
    std::uint64_t m_nextId = 0;
    bool m_reaperStop = false;
    bool m_stopped = false;
};

}  // namespace ws
