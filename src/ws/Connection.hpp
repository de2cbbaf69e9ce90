#pragma once

#include "ws/ConnectionState.hpp"
#include "ws/Frame.hpp"
#include "ws/OnClientMessageCallback.hpp"
#include "ws/WebSocket.hpp"
#include "ws/WebSocketOpenInfo.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ws {

// One client connection on its own thread: the opening handshake, then the frame loop that hands every
// message to the callback. Writes may come from any thread and are serialised here.
class Connection final : public WebSocket {
public:
    // How long a closing connection waits for the peer's close frame before it drops the link.
    static constexpr std::chrono::seconds kCloseTimeout{1};

    Connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<ConnectionState> state,
               int handshakeTimeoutSecs);

    // Runs on the connection thread and returns when the connection has ended; a connection that got
    // its Open message always gets exactly one Close message last.
    void run(const OnClientMessageCallback& onMessage);

    void send(const std::string& text, bool binary) override;

    // Starts the closing handshake; a connection still in its opening handshake is dropped instead.
    void close(std::uint16_t code, const std::string& reason);

    // Shuts the socket down so that a thread waiting on a silent peer returns.
    void abort();

private:
    enum class State { Connecting, Open, Closing, Closed };

    struct Frame {
        bool fin = false;
        Opcode opcode = Opcode::Continuation;
        std::string payload;
    };

    bool handshake(WebSocketOpenInfo& openInfo);
    void readFrames(const OnClientMessageCallback& onMessage);
    // False when the link failed or the frame breaks the protocol (the connection is then closing).
    bool readFrame(Frame& frame);
    bool readSome();
    bool readExactly(std::uint64_t count, std::string& out);
    void deliver(const OnClientMessageCallback& onMessage, WebSocketMessage message);
    void failProtocol(const std::string& what);
    // Sends the close frame and records the status the Close message reports; false if not open.
    bool beginClose(std::uint16_t code, const std::string& reason);
    bool beginCloseLocked(std::uint16_t code, const std::string& reason);
    // Caller holds m_writeMutex.
    void writeFrames(Opcode opcode, const std::string& payload);

    boost::asio::ip::tcp::socket m_socket;
    std::shared_ptr<ConnectionState> m_state;
    std::chrono::seconds m_handshakeTimeout;
    boost::beast::flat_buffer m_input;
    std::string m_readFailure;
    std::atomic<std::chrono::steady_clock::time_point> m_readDeadline{
        std::chrono::steady_clock::time_point::max()};

    std::mutex m_writeMutex;
    std::atomic<State> m_linkState{State::Connecting};
    // Written under m_writeMutex when the closing starts, read by the connection thread afterwards.
    std::uint16_t m_closeCode = 0;
    std::string m_closeReason;
};

}  // namespace ws
