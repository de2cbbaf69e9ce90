#pragma once

#include "ws/ConnectionState.hpp"
#include "ws/Frame.hpp"
#include "ws/InputBuffer.hpp"
#include "ws/OnClientMessageCallback.hpp"
#include "ws/OriginCheck.hpp"
#include "ws/OutgoingQueue.hpp"
#include "ws/Utf8.hpp"
#include "ws/WebSocket.hpp"
#include "ws/WebSocketOpenInfo.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace ws {

// One client connection on its own thread: the opening handshake, then the frame loop that hands every
// message to the callback. A send never waits: it queues the message, which the connection's thread
// writes once its callback has returned and then whenever the socket takes more; a message from another
// thread goes out at once as far as the socket takes it. A client that does not read holds up nobody.
class Connection final : public WebSocket {
public:
    // How long a closing connection waits for the peer's close frame before it drops the link.
    static constexpr std::chrono::seconds kCloseTimeout{1};
    // A connection whose queue has not drained for this long, or has grown beyond kMaxQueuedBytes, is
    // cut off.
    static constexpr std::chrono::seconds kDrainTimeout{30};
    static constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;
    // A larger message is refused with 1009 before any of it is kept.
    static constexpr std::size_t kMaxMessageSize = 16 * 1024 * 1024;
    // The longest the connection thread waits before it looks at its queue and deadlines again.
    static constexpr std::chrono::seconds kLookAgain{1};

    Connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<ConnectionState> state,
               int handshakeTimeoutSecs);
    ~Connection() override;

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs on the connection thread and returns when the connection has ended; a connection that got
    // its Open message always gets exactly one Close message last. A handshake whose origin the check
    // refuses is answered with 403 and gets no message at all.
    void run(const OnClientMessageCallback& onMessage, const OriginCheck& originCheck);

    void send(std::string text, bool binary) override;

    // Starts the closing handshake; a connection still in its opening handshake is dropped instead.
    void close(std::uint16_t code, const std::string& reason);

    // Shuts the socket down so that the connection thread stops waiting on a silent peer.
    void abort();

private:
    enum class State { Connecting, Open, Closing, Closed };
    enum class Wait { Progress, TimedOut, LinkLost };
    using Clock = std::chrono::steady_clock;

    bool handshake(WebSocketOpenInfo& openInfo, const OriginCheck& originCheck);
    void serve(const OnClientMessageCallback& onMessage);
    // Takes up the next frame once it has arrived whole, its payload unmasked and checked as it arrives;
    // false when there is none to take.
    bool takeFrame(const OnClientMessageCallback& onMessage);
    // False when the header breaks the protocol, or belongs to a frame that a closing connection skips.
    bool acceptHeader(const FrameHeader& header);
    // Feeds a text frame's newly arrived, unmasked payload to the message's check; false once the
    // message is refused for it. `whole` when the piece ends the frame.
    bool checkText(const FrameHeader& header, std::string_view piece, bool whole);
    // Throws the frame's payload away, the part that has arrived included.
    void skipFrame(const FrameHeader& header);
    void onDataFrame(const FrameHeader& header, std::string_view payload,
                     const OnClientMessageCallback& onMessage);
    void onCloseFrame(std::string_view payload);
    // True when a deadline that ends the connection has passed.
    bool deadlinePassed();
    // Waits for input, for room to write or for the deadline, and reads what has come; TimedOut when
    // the deadline or kLookAgain, whichever is sooner, has passed first.
    Wait waitForSocket(bool wantWrite, std::optional<Clock::time_point> deadline);
    // Blocks in the read itself; it returns at least every kLookAgain, so that a message queued by
    // another thread that the socket did not take at once is still written.
    Wait readQuietly();
    // TimedOut when nothing was there to read.
    Wait readInput(int flags);
    // Writes what the socket takes now; the caller holds m_mutex.
    void flush();
    void deliver(const OnClientMessageCallback& onMessage, WebSocketMessage message);
    void failProtocol(const std::string& what);
    void refuse(std::uint16_t code, const char* reason, const std::string& what);
    // The caller holds m_mutex.
    bool startClose(std::uint16_t code, const std::string& reason);
    // Queues a data or pong frame, or cuts the connection off when the queue would grow too large.
    void enqueue(Opcode opcode, std::string payload);
    void cutOff(const std::string& why);
    void log(const std::string& line) const;
    bool isOpen() const;

    boost::asio::ip::tcp::socket m_socket;  // hands its descriptor over once the handshake is done
    std::shared_ptr<ConnectionState> m_state;
    std::chrono::seconds m_handshakeTimeout;
    std::thread::id m_thread;

    // The connection thread's own.
    InputBuffer m_input;
    std::size_t m_frameBytes = 0;  // the whole size of a frame that has partly arrived
    std::size_t m_checked = 0;     // payload bytes of that frame already unmasked and checked
    std::uint64_t m_skip = 0;      // payload bytes of a skipped frame still to throw away
    bool m_discardInput = false;   // after a protocol error nothing more is read as frames
    bool m_sendingEnded = false;   // the failed connection's close frame is out and its side shut down
    bool m_closeReceived = false;
    Opcode m_messageOpcode = Opcode::Continuation;  // Continuation while no message is in progress
    std::string m_message;
    Utf8Validator m_messageUtf8;
    std::string m_failure;  // why the link ended

    const int m_fd;
    std::mutex m_mutex;  // guards what follows
    // Changed under m_mutex only; the connection thread may look at it without.
    std::atomic<State> m_linkState = State::Connecting;
    OutgoingQueue m_queue;
    std::optional<Clock::time_point> m_drainDeadline;
    std::optional<Clock::time_point> m_closeDeadline;
    std::optional<std::string> m_cutOff;
    std::uint16_t m_closeCode = 0;
    std::string m_closeReason;
};

}  // namespace ws
