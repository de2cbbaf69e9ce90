/*
 * Runs the server's threads and the lifetime of each connection. listen opens and binds the
 * acceptor, and start queues the first accept before running the accept context and the reaper on
 * threads of their own. Each accepted socket goes through admit, under m_mutex, and gets a
 * Connection and a thread that runs it and then reports through finished. The reaper joins the
 * threads that have finished. stop closes the acceptor, closes every connection and waits until
 * m_running reaches zero. It then stops the reaper and sets m_stopped, which releases wait.
 */
#include "ws/WebSocketServer.hpp"

#include "ws/CloseStatus.hpp"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/post.hpp>

#include <iostream>
#include <limits>

namespace ws {

namespace net = boost::asio;
using net::ip::tcp;

WebSocketServer::WebSocketServer(int port, const std::string& host, int backlog, std::size_t maxConnections,
                                 int handshakeTimeoutSecs, int /*addressFamily*/, int /*pingIntervalSeconds*/)
    : m_port(port),
      m_host(host),
      m_backlog(backlog),
      m_maxConnections(maxConnections),
      m_handshakeTimeoutSecs(handshakeTimeoutSecs) {}

WebSocketServer::~WebSocketServer() {
    stop();
}

void WebSocketServer::setOnClientMessageCallback(OnClientMessageCallback callback) {
    m_onClientMessage = std::move(callback);
}

void WebSocketServer::setOriginCheck(OriginCheck check) {
    m_originCheck = std::move(check);
}

void WebSocketServer::disablePerMessageDeflate() {}

std::pair<bool, std::string> WebSocketServer::listen() {
    boost::system::error_code ec;
    // The acceptor is closed on every failure so that a later listen can open it again. ec is
    // captured by reference, so the text shows the error of the step that failed.
    const auto fail = [&](const char* step) {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        return std::pair{false, std::string("SocketServer::listen() error calling ") + step + " on " +
                                    m_host + ":" + std::to_string(m_port) + " : " + ec.message()};
    };
    const auto address = net::ip::make_address_v4(m_host, ec);
    if (ec) {
        return fail("inet_pton");
    }
    // The range is checked before the narrowing cast; a port such as 70000 would otherwise wrap to
    // a different port.
    if (m_port < 0 || m_port > std::numeric_limits<std::uint16_t>::max()) {
        ec = make_error_code(boost::system::errc::invalid_argument);
        return fail("bind");
    }
    const tcp::endpoint endpoint(address, static_cast<std::uint16_t>(m_port));
    m_acceptor.open(endpoint.protocol(), ec);
    if (ec) {
        return fail("socket");
    }
    m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (ec) {
        return fail("setsockopt");
    }
    m_acceptor.bind(endpoint, ec);
    if (ec) {
        return fail("bind");
    }
    m_acceptor.listen(m_backlog, ec);
    if (ec) {
        return fail("listen");
    }
    // The bound port is read back, so a request for port 0 reports the port the system chose.
    m_port = m_acceptor.local_endpoint().port();
    return {true, {}};
}

void WebSocketServer::start() {
    // The accept is queued before run starts, so run has work and does not return at once.
    acceptNext();
    m_acceptThread = std::thread([this] { m_acceptContext.run(); });
    m_reaperThread = std::thread([this] { reap(); });
}

void WebSocketServer::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped) {
            return;
        }
    }
    // The acceptor is closed on its own context's thread. Closing it aborts the pending accept,
    // whose handler sees the acceptor closed and queues no more, so run returns and the join below
    // completes.
    net::post(m_acceptContext, [this] {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
    });
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }

    // liveConnections copies the shared pointers under the mutex, so close is called without
    // holding it.
    for (const auto& connection : liveConnections()) {
        connection->close(kNormalClosureCode, kNormalClosureMessage);
    }
    std::unique_lock lock(m_mutex);
    // Clients answer the close frame; one that stays silent is cut off after the close timeout.
    if (!m_changed.wait_for(lock, Connection::kCloseTimeout, [this] { return m_running == 0; })) {
        // The mutex is released for abort, and then the wait continues with no time limit until
        // every connection thread has finished.
        lock.unlock();
        for (const auto& connection : liveConnections()) {
            connection->abort();
        }
        lock.lock();
        m_changed.wait(lock, [this] { return m_running == 0; });
    }
    // The reaper is stopped only after m_running reaches zero. It drains m_finished before it
    // checks m_reaperStop, so every connection thread is joined.
    m_reaperStop = true;
    m_changed.notify_all();
    lock.unlock();
    if (m_reaperThread.joinable()) {
        m_reaperThread.join();
    }
    lock.lock();
    // m_stopped is set last, so wait returns only after every thread is joined, and a later stop
    // returns early.
    m_stopped = true;
    m_changed.notify_all();
}

void WebSocketServer::wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopped; });
}

std::string WebSocketServer::getHost() const {
    return m_host;
}

int WebSocketServer::getPort() const {
    return m_port;
}

void WebSocketServer::acceptNext() {
    m_acceptor.async_accept(m_connectionContext,
                            [this](const boost::system::error_code& ec, tcp::socket socket) {
                                // After stop closes the acceptor, the aborted accept ends here
                                // without queuing another.
                                if (!m_acceptor.is_open()) {
                                    return;
                                }
                                if (ec) {
                                    std::cerr << "WebSocket server accept error: " + ec.message() + '\n';
                                } else {
                                    admit(std::move(socket));
                                }
                                // An accept error is logged, and accepting goes on.
                                acceptNext();
                            });
}

void WebSocketServer::admit(tcp::socket socket) {
    boost::system::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    // When the peer's address cannot be read, the IP is left empty.
    const std::string remoteIp = ec ? std::string() : remote.address().to_string();

    // Answers go out as soon as they are written, never held back for the client's acknowledgement.
    socket.set_option(tcp::no_delay(true), ec);

    std::lock_guard lock(m_mutex);
    // A refused socket is closed when it goes out of scope at the return.
    if (m_running >= m_maxConnections) {
        std::cerr << "WebSocket server refused " + remoteIp + ": already " +
                         std::to_string(m_maxConnections) + " connections, the most it serves\n";
        return;
    }
    // Ids count up from 0 and become the decimal ConnectionState id.
    const std::uint64_t id = m_nextId++;
    auto connection = std::make_shared<Connection>(
        std::move(socket), std::make_shared<ConnectionState>(std::to_string(id), remoteIp),
        m_handshakeTimeoutSecs);
    ++m_running;
    // The session entry is filled while the mutex is held, and finished needs that mutex, so the
    // thread cannot report its id before the entry exists.
    auto& session = m_sessions[id];
    session.connection = connection;
    // The lambda's copy of the shared pointer keeps the Connection alive until its thread ends.
    session.thread = std::thread([this, connection, id] {
        connection->run(m_onClientMessage, m_originCheck);
        finished(id);
    });
}

void WebSocketServer::finished(std::uint64_t id) {
    std::lock_guard lock(m_mutex);
    // The notify wakes both stop, which waits for m_running to reach zero, and the reaper.
    --m_running;
    m_finished.push_back(id);
    m_changed.notify_all();
}

void WebSocketServer::reap() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_finished.empty() || m_reaperStop; });
        while (!m_finished.empty()) {
            // extract takes the session out of the map under the lock. The join that follows then
            // runs unlocked, so admit and finished on other threads are not blocked.
            auto session = m_sessions.extract(m_finished.back());
            m_finished.pop_back();
            lock.unlock();
            // The thread must be joined before its std::thread is destroyed, or std::terminate is
            // called.
            session.mapped().thread.join();
            // The session, with its Connection reference, is released before the mutex is taken
            // again.
            session = {};
            lock.lock();
        }
        if (m_reaperStop) {
            return;
        }
    }
}

std::vector<std::shared_ptr<Connection>> WebSocketServer::liveConnections() {
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<Connection>> connections;
    for (const auto& [id, session] : m_sessions) {
        connections.push_back(session.connection);
    }
    return connections;
}

}  // namespace ws
