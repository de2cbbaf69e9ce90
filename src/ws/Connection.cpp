/*
 * Serves one WebSocket client on its own thread. It reads the socket with plain recv and poll, and
 * writes it with sendmsg; it uses no asio reactor. run first parses the HTTP upgrade with Beast
 * and answers it, then takes over the raw descriptor. serve then loops: takeFrame cuts frames out
 * of m_input and hands them to the callback, and flush writes the outgoing queue. Other threads
 * reach the connection through send, close and abort, and m_mutex guards what they share: link
 * state, queue, deadlines and close status. When serve returns, run reports Error if the link was
 * lost, then Close.
 */
#include "ws/Connection.hpp"

#include "ws/CloseStatus.hpp"
#include "ws/PeerText.hpp"

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

namespace ws {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

namespace {

// The least room made for one read; a frame that is known to be larger gets room for all of it.
constexpr std::size_t kReadChunk = 16 * 1024;
// Pieces handed to one write.
constexpr std::size_t kWritePieces = 64;
// The most of a refused origin that its console line shows.
constexpr std::size_t kShownOriginBytes = 256;

// Ping and Pong keep the default, so only data messages carry the binary flag.
WebSocketMessage payloadMessage(WebSocketMessageType type, std::string payload, bool binary = false) {
    WebSocketMessage message;
    message.type = type;
    message.str = std::move(payload);
    message.binary = binary;
    return message;
}

// The request's Origin: the values of repeated fields joined as HTTP joins them.
std::optional<std::string> originOf(const http::request<http::empty_body>& request) {
    // With no Origin field the result is empty, so the check is skipped. Two fields "a" and "b"
    // give "a, b".
    std::optional<std::string> origin;
    const auto [first, last] = request.equal_range(http::field::origin);
    for (auto field = first; field != last; ++field) {
        origin = origin ? *origin + ", " + std::string(field->value()) : std::string(field->value());
    }
    return origin;
}

// Sends 403 as HTTP/1.1, where 11 is Beast's encoding of the version. Write errors are ignored
// because the link is shut down right after.
void answerForbidden(net::ip::tcp::socket& socket) {
    http::response<http::string_body> answer{http::status::forbidden, 11};
    answer.set(http::field::content_type, "text/plain");
    answer.set(http::field::connection, "close");
    answer.body() = "Origin not allowed\n";
    answer.prepare_payload();
    beast::error_code ignored;
    http::write(socket, answer, ignored);
}

// Answers the upgrade request: 101, 403 for an origin the check refuses, or another HTTP error.
// The failure's text, or nothing once upgraded.
std::optional<std::string> upgrade(net::ip::tcp::socket& socket,
                                   const http::request<http::empty_body>& request,
                                   const OriginCheck& originCheck, WebSocketOpenInfo& openInfo) {
    // Browsers let any page open a WebSocket, so a page from elsewhere is refused before the upgrade.
    if (const auto origin = originOf(request); origin && originCheck && !originCheck(*origin)) {
        // The console line quotes the origin through quotedPeerText, bounded to kShownOriginBytes.
        answerForbidden(socket);
        return "origin " + quotedPeerText(*origin, kShownOriginBytes) + " is not allowed";
    }
    // Beast checks the upgrade request and writes the answer. It is not told of any extension, so
    // permessage-deflate is never accepted.
    beast::error_code ec;
    // The stream refers to the Connection's own socket and is thrown away after accept; the frames
    // are then handled by this class, not by Beast.
    beast::websocket::stream<net::ip::tcp::socket&> stream(socket);
    stream.accept(request, ec);
    if (ec) {
        return ec.message();
    }
    // openInfo is filled only after a successful accept. A repeated header name keeps its last
    // value.
    openInfo.uri = std::string(request.target());
    for (const auto& field : request) {
        openInfo.headers[std::string(field.name_string())] = std::string(field.value());
    }
    return std::nullopt;
}

}  // namespace

// m_fd is read before the handshake releases the socket, so it stays usable afterwards.
Connection::Connection(net::ip::tcp::socket socket, std::shared_ptr<ConnectionState> state,
                       int handshakeTimeoutSecs)
    : m_socket(std::move(socket)),
      m_state(std::move(state)),
      m_handshakeTimeout(handshakeTimeoutSecs),
      m_fd(m_socket.native_handle()) {
    // A 1 s receive timeout makes the blocking recv in readQuietly return EAGAIN at least every
    // second.
    const timeval lookAgain{kLookAgain.count(), 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &lookAgain, sizeof lookAgain);
}

// After the handshake the asio socket has released the descriptor and is no longer open, so it is
// closed here. Before that, the socket still owns it.
Connection::~Connection() {
    if (!m_socket.is_open() && m_fd >= 0) {
        ::close(m_fd);
    }
}

// The recorded thread id lets send and close tell whether they run on the connection thread.
void Connection::run(const OnClientMessageCallback& onMessage, const OriginCheck& originCheck) {
    m_thread = std::this_thread::get_id();
    WebSocketOpenInfo openInfo;
    // A failed handshake delivers nothing. Closed is set under the lock, so a later send or close
    // does nothing.
    if (!handshake(openInfo, originCheck)) {
        log("WebSocket handshake with " + m_state->getRemoteIp() + " (connection " + m_state->getId() +
            ") failed: " + m_failure);
        std::lock_guard lock(m_mutex);
        m_linkState = State::Closed;
        ::shutdown(m_fd, SHUT_RDWR);
        return;
    }
    WebSocketMessage open;
    open.type = WebSocketMessageType::Open;
    open.openInfo = std::move(openInfo);
    deliver(onMessage, std::move(open));

    serve(onMessage);

    // Lost means serve ended while still Open, with no closing handshake started, or the
    // connection was cut off. A closing connection whose peer never answered within kCloseTimeout
    // is not lost: its Close reports the status this side sent.
    bool lost = false;
    {
        std::lock_guard lock(m_mutex);
        lost = m_linkState == State::Open || m_cutOff;
        if (lost) {
            m_closeCode = kAbnormalClosureCode;
            m_closeReason = kAbnormalClosureMessage;
        }
        // The cut-off reason replaces whatever read failure followed the shutdown.
        if (m_cutOff) {
            m_failure = *m_cutOff;
        }
        // The state is marked Closed and the queue cleared before the callbacks run, so a send
        // from inside them returns without queueing.
        m_linkState = State::Closed;
        m_queue.clear();
        ::shutdown(m_fd, SHUT_RDWR);
    }
    // Error comes before Close, so Close is always the last message.
    if (lost) {
        WebSocketMessage error;
        error.type = WebSocketMessageType::Error;
        error.errorReason = m_failure;
        deliver(onMessage, std::move(error));
    }
    WebSocketMessage closed;
    closed.type = WebSocketMessageType::Close;
    closed.closeCode = m_closeCode;
    closed.closeReason = m_closeReason;
    deliver(onMessage, std::move(closed));
}

// The UTF-8 check runs before m_mutex is taken, because close takes it too. A bad text closes the
// connection with 1007 instead of being sent.
void Connection::send(std::string text, bool binary) {
    if (!binary && !isValidUtf8(text)) {
        if (isOpen()) {
            log("WebSocket text for " + m_state->getRemoteIp() + " (connection " + m_state->getId() +
                ") is not valid UTF-8, closing the connection");
        }
        close(kInvalidFramePayloadDataCode, kInvalidFramePayloadDataMessage);
        return;
    }
    std::lock_guard lock(m_mutex);
    // Messages sent once closing has started are dropped without a word.
    if (m_linkState != State::Open) {
        return;
    }
    enqueue(binary ? Opcode::Binary : Opcode::Text, std::move(text));
    // The connection thread writes its own answers once the callback has returned, outside any lock
    // its caller holds; another thread's message goes out at once as far as the socket takes it.
    if (std::this_thread::get_id() != m_thread) {
        flush();
    }
}

void Connection::close(std::uint16_t code, const std::string& reason) {
    std::lock_guard lock(m_mutex);
    if (m_linkState == State::Connecting) {
        m_linkState = State::Closed;
        ::shutdown(m_fd, SHUT_RDWR);
        return;
    }
    // startClose is false when not Open, so a second close neither queues nor flushes.
    if (startClose(code, reason) && std::this_thread::get_id() != m_thread) {
        flush();
    }
}

// Takes no lock. The blocked poll or recv wakes with end of stream or an error, and serve returns.
void Connection::abort() {
    ::shutdown(m_fd, SHUT_RDWR);
}

// Feeds buffered input to the parser and reads more only when the parser took nothing. The whole
// handshake shares one deadline.
bool Connection::handshake(WebSocketOpenInfo& openInfo, const OriginCheck& originCheck) {
    const auto deadline = Clock::now() + m_handshakeTimeout;
    http::request_parser<http::empty_body> parser;
    bool parsed = false;
    while (!parsed) {
        // used stays 0 on empty input, and the parser may also take 0 bytes of a partial request.
        // Either way the loop waits for the socket.
        std::size_t used = 0;
        if (m_input.size() > 0) {
            beast::error_code ec;
            used = parser.put(net::buffer(m_input.data().data(), m_input.size()), ec);
            m_input.consume(used);
            // need_more only means more input is wanted; any other error ends the handshake with
            // its message.
            if (ec && ec != http::error::need_more) {
                m_failure = ec.message();
                break;
            }
            parsed = parser.is_done();
        }
        if (parsed || used > 0) {
            continue;
        }
        const Wait wait = waitForSocket(false, deadline);
        if (wait == Wait::LinkLost) {
            break;
        }
        // TimedOut also comes every kLookAgain before the real deadline. Only the real deadline
        // stops the handshake; EINTR and reads loop again.
        if (wait == Wait::TimedOut && Clock::now() >= deadline) {
            m_failure = "timed out";
            break;
        }
    }
    if (parsed) {
        // The 403 or other HTTP error has already been written by upgrade; only the failure text
        // is kept.
        if (auto failure = upgrade(m_socket, parser.get(), originCheck, openInfo)) {
            m_failure = std::move(*failure);
            parsed = false;
        }
    }
    // From here on the descriptor is served by this thread alone, with no reactor woken by its traffic.
    beast::error_code ignored;
    // Once released, the asio socket is no longer open and the destructor closes m_fd itself.
    m_socket.release(ignored);

    std::lock_guard lock(m_mutex);
    // close() called during the handshake set Closed. The upgrade may already have been answered,
    // but the connection still fails.
    if (parsed && m_linkState != State::Connecting) {
        m_failure = "server stopped";
        parsed = false;
    }
    if (parsed) {
        m_linkState = State::Open;
    }
    return parsed;
}

// Each round takes every whole frame, flushes under the lock, decides whether to end, then waits.
void Connection::serve(const OnClientMessageCallback& onMessage) {
    for (;;) {
        // Answers to every frame that has arrived go out together.
        while (takeFrame(onMessage)) {
        }
        bool wantWrite = false;
        std::optional<Clock::time_point> deadline;
        {
            std::lock_guard lock(m_mutex);
            flush();
            // After the peer's close frame, the loop ends as soon as the answering close frame and
            // everything before it are written.
            if (m_linkState == State::Closed || (m_closeReceived && m_queue.empty())) {
                return;
            }
            // A failed connection reads no reply: once its close frame is out, its side of the link
            // ends. What the peer still sends is read and thrown away until it ends its side too, so
            // that closing the socket with unread input never resets the link under the close frame.
            if (m_discardInput && m_queue.empty() && !m_sendingEnded) {
                ::shutdown(m_fd, SHUT_WR);
                m_sendingEnded = true;
            }
            // The drain deadline matters only while something waits to be written. For example, a
            // close started at t, with drain due at t+30 s, waits until the close deadline at t+1
            // s.
            wantWrite = !m_queue.empty();
            deadline = m_closeDeadline;
            if (wantWrite && m_drainDeadline && (!deadline || *m_drainDeadline < *deadline)) {
                deadline = m_drainDeadline;
            }
        }
        // With nothing to write and nothing to wait for, the thread simply reads, as most of the time.
        const Wait wait = wantWrite || deadline ? waitForSocket(wantWrite, deadline) : readQuietly();
        // A poll timeout ends the connection only when deadlinePassed confirms it; kLookAgain
        // timeouts just loop.
        if (wait == Wait::LinkLost || (wait == Wait::TimedOut && deadlinePassed())) {
            return;
        }
    }
}

// Nothing more is taken as a frame after the peer's close frame.
bool Connection::takeFrame(const OnClientMessageCallback& onMessage) {
    if (m_closeReceived || m_linkState == State::Closed) {
        return false;
    }
    // After a protocol error, arriving bytes are thrown away so the buffer does not grow.
    if (m_discardInput) {
        m_input.consume(m_input.size());
        return false;
    }
    // With m_skip 100 and 40 bytes buffered, 40 are dropped and 60 stay to skip. The function then
    // returns false to read more.
    if (m_skip > 0) {
        const std::size_t skipped = static_cast<std::size_t>(std::min<std::uint64_t>(m_skip, m_input.size()));
        m_input.consume(skipped);
        m_skip -= skipped;
        if (m_skip > 0) {
            return false;
        }
    }
    // With no decodable header in what has arrived, there is nothing to take yet.
    const auto header = decodeFrameHeader(m_input.data());
    if (!header) {
        return false;
    }
    // True lets the caller's loop come back here: the skip step or discard mode then drops the
    // frame's bytes.
    if (!acceptHeader(*header)) {
        return true;
    }
    // acceptHeader has bounded the length: a control frame to kMaxControlPayload, a data frame to
    // kMaxMessageSize. Larger frames were skipped.
    const std::size_t payloadSize = static_cast<std::size_t>(header->payloadLength);
    // The input may already hold the next frame, so arrived is capped at the payload size.
    const std::size_t arrived = std::min(m_input.size() - header->size, payloadSize);
    char* payloadData = m_input.mutableData() + header->size;
    // What has arrived is unmasked and checked at once, so a text is refused at its first bad
    // character, however much of its frame is still to come.
    const std::string_view piece(payloadData + m_checked, arrived - m_checked);
    // Only bytes past m_checked are unmasked, so each byte is unmasked once across reads.
    // m_checked tells unmask where in the frame the slice starts.
    unmask(payloadData + m_checked, piece.size(), header->mask, m_checked);
    if (!checkText(*header, piece, arrived == payloadSize)) {
        skipFrame(*header);
        return true;
    }
    // If a 100008-byte frame (8-byte header) has 16384 bytes buffered, m_checked becomes 16376 and
    // m_frameBytes 100008. readInput then makes room for the 83624 still missing.
    if (arrived < payloadSize) {
        m_checked = arrived;
        m_frameBytes = header->size + payloadSize;
        return false;
    }
    // Resets the partial-frame state before the next frame's header is read.
    m_checked = 0;
    m_frameBytes = 0;
    const std::string_view payload(payloadData, payloadSize);
    switch (header->opcode) {
        case Opcode::Close:
            onCloseFrame(payload);
            break;
        // Another thread may have started closing since the header was accepted, so the pong is
        // queued only while Open. It goes out at serve's next flush.
        case Opcode::Ping: {
            {
                std::lock_guard lock(m_mutex);
                if (m_linkState == State::Open) {
                    enqueue(Opcode::Pong, std::string(payload));
                }
            }
            deliver(onMessage, payloadMessage(WebSocketMessageType::Ping, std::string(payload)));
            break;
        }
        case Opcode::Pong:
            deliver(onMessage, payloadMessage(WebSocketMessageType::Pong, std::string(payload)));
            break;
        default:
            onDataFrame(*header, payload, onMessage);
            break;
    }
    // The payload view points into m_input, so the frame is consumed only after each handler has
    // copied what it keeps.
    m_input.consume(header->size + payloadSize);
    return true;
}

// A protocol failure logs, switches to discard mode and queues a 1002 close.
bool Connection::acceptHeader(const FrameHeader& header) {
    const auto fail = [this](const char* what) {
        failProtocol(what);
        return false;
    };
    if (header.reserved != 0) {
        return fail("reserved bits set without a negotiated extension");
    }
    if (!header.masked) {
        return fail("client frame not masked");
    }
    // Refuses any length with the top bit set.
    if ((header.payloadLength >> 63) != 0) {
        return fail("payload length out of range");
    }
    if (!isKnown(header.opcode)) {
        return fail("unknown opcode");
    }
    const bool control = isControl(header.opcode);
    if (control && (!header.fin || header.payloadLength > kMaxControlPayload)) {
        return fail("fragmented or oversized control frame");
    }
    // Once closing, only the peer's close frame matters; every other frame is passed over unread.
    const bool skip = m_linkState != State::Open && header.opcode != Opcode::Close;
    if (!skip && !control) {
        const bool isContinuation = header.opcode == Opcode::Continuation;
        // m_messageOpcode is Continuation exactly when no message is in progress. A continuation
        // then has nothing to continue, and a new Text or Binary frame breaks into one still open.
        if (isContinuation == (m_messageOpcode == Opcode::Continuation)) {
            return fail(isContinuation ? "continuation frame outside a message"
                                       : "new message before the previous one ended");
        }
        // received is at most kMaxMessageSize, because earlier frames passed this check, so the
        // subtraction cannot wrap. With 10 bytes left, an 11-byte frame is refused.
        const std::size_t received = isContinuation ? m_message.size() : 0;
        if (header.payloadLength > kMaxMessageSize - received) {
            // The refusal queues 1009 and drops the message. The connection is then Closing, so
            // later data frames are skipped.
            refuse(kMessageTooBigCode, kMessageTooBigMessage, "is larger than 16 MiB");
            m_messageOpcode = Opcode::Continuation;
            m_message = {};
            skipFrame(header);
            return false;
        }
    }
    if (skip) {
        skipFrame(header);
        return false;
    }
    return true;
}

// Only a Text frame, or a continuation of a text message, is checked; others pass.
bool Connection::checkText(const FrameHeader& header, std::string_view piece, bool whole) {
    const bool continuesText = header.opcode == Opcode::Continuation && m_messageOpcode == Opcode::Text;
    if (header.opcode != Opcode::Text && !continuesText) {
        return true;
    }
    // m_checked is 0 on the first call for a frame, so the validator restarts with each new text
    // message but carries across its continuations.
    if (header.opcode == Opcode::Text && m_checked == 0) {
        m_messageUtf8 = {};
    }
    // A character may go on in the next fragment, but the message must not end inside one.
    if (m_messageUtf8.feed(piece) && !(whole && header.fin && !m_messageUtf8.complete())) {
        return true;
    }
    // The message in progress is dropped before the 1007 close is queued. The caller then skips
    // the rest of the frame.
    m_messageOpcode = Opcode::Continuation;
    m_message = {};
    refuse(kInvalidFramePayloadDataCode, kInvalidFramePayloadDataMessage, "is not valid UTF-8");
    return false;
}

// Only the header is consumed here. The payload bytes already buffered are dropped by takeFrame's
// skip step on its next call.
void Connection::skipFrame(const FrameHeader& header) {
    m_input.consume(header.size);
    m_skip = header.payloadLength;
    m_checked = 0;
    m_frameBytes = 0;
}

// A non-final frame is both kept and delivered as a Fragment. The final frame delivers the whole
// message.
void Connection::onDataFrame(const FrameHeader& header, std::string_view payload,
                             const OnClientMessageCallback& onMessage) {
    if (header.opcode != Opcode::Continuation) {
        m_messageOpcode = header.opcode;
        m_message.clear();
    }
    // A continuation takes the binary flag from the message's first frame.
    const bool binary = m_messageOpcode == Opcode::Binary;
    if (!header.fin) {
        m_message.append(payload);
        deliver(onMessage, payloadMessage(WebSocketMessageType::Fragment, std::string(payload), binary));
        return;
    }
    std::string whole;
    if (header.opcode == Opcode::Continuation) {
        m_message.append(payload);
        whole = std::exchange(m_message, {});
    } else {
        whole = payload;
    }
    // Marks that no message is in progress, so the next frame must start a new one.
    m_messageOpcode = Opcode::Continuation;
    deliver(onMessage, payloadMessage(WebSocketMessageType::Message, std::move(whole), binary));
}

// Setting m_closeReceived makes serve return once the answer has been written.
void Connection::onCloseFrame(std::string_view payload) {
    m_closeReceived = true;
    std::uint16_t code = kNoStatusCode;
    std::string reason;
    if (payload.size() >= 2) {
        // The status is big-endian: bytes 0x03 and 0xE8 give 1000. An empty payload reports
        // kNoStatusCode.
        code = static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                          static_cast<unsigned char>(payload[1]));
        reason = payload.substr(2);
    }
    const char* fault = nullptr;
    if (payload.size() == 1) {
        fault = "close frame with a one-byte payload";
    } else if (payload.size() >= 2 && !isAllowedPeerCloseCode(code)) {
        fault = "close status that may not be sent";
    }
    std::lock_guard lock(m_mutex);
    // Not Open means this side started closing, and this frame is the peer's answer.
    if (m_linkState != State::Open) {
        // The answer to the close this side started.
        return;
    }
    if (fault != nullptr) {
        log("WebSocket protocol error from " + m_state->getRemoteIp() + " (connection " + m_state->getId() +
            "): " + fault);
        startClose(kProtocolErrorCode, kProtocolErrorMessage);
    } else if (!isValidUtf8(reason)) {
        log("WebSocket close reason from " + m_state->getRemoteIp() + " (connection " + m_state->getId() +
            ") is not valid UTF-8");
        startClose(kInvalidFramePayloadDataCode, kInvalidFramePayloadDataMessage);
    } else {
        // Answers with the peer's own status, which the Close message reports too.
        startClose(code, reason);
    }
}

// The close deadline ends the link on its own. The drain deadline counts only while frames are
// still queued, and then cuts off, which run reports as Error.
bool Connection::deadlinePassed() {
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    if (m_closeDeadline && now >= *m_closeDeadline) {
        return true;
    }
    if (m_drainDeadline && now >= *m_drainDeadline && !m_queue.empty()) {
        cutOff("its answers have not drained for 30 s");
        return true;
    }
    return false;
}

// Always polls for input, and for output only when something waits.
Connection::Wait Connection::waitForSocket(bool wantWrite, std::optional<Clock::time_point> deadline) {
    pollfd descriptor{m_fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
    const auto now = Clock::now();
    // With a deadline 300 ms away, poll waits 300 ms; with one already passed, it waits 0 ms.
    // Rounding up keeps it from waking just before the deadline.
    const auto until = deadline ? std::min(*deadline, now + kLookAgain) : now + kLookAgain;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    const int ready = ::poll(&descriptor, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
    if (ready < 0) {
        if (errno == EINTR) {
            return Wait::Progress;
        }
        m_failure = std::strerror(errno);
        return Wait::LinkLost;
    }
    if (ready == 0) {
        return Wait::TimedOut;
    }
    // Readiness to write only returns Progress; serve's next flush does the writing.
    if ((descriptor.revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
        readInput(MSG_DONTWAIT) == Wait::LinkLost) {
        return Wait::LinkLost;
    }
    return Wait::Progress;
}

// The blocking recv returns EAGAIN after the 1 s receive timeout; that is Progress, not an end.
Connection::Wait Connection::readQuietly() {
    const Wait wait = readInput(0);
    return wait == Wait::TimedOut ? Wait::Progress : wait;
}

// Makes room for at least kReadChunk, or for the rest of a partly arrived frame.
Connection::Wait Connection::readInput(int flags) {
    // missing is 0 when no frame is partly buffered or the buffer already holds it all.
    const std::size_t missing = m_frameBytes > m_input.size() ? m_frameBytes - m_input.size() : 0;
    char* room = m_input.prepare(std::max(kReadChunk, missing));
    for (;;) {
        const ssize_t count = ::recv(m_fd, room, m_input.room(), flags);
        if (count > 0) {
            m_input.commit(static_cast<std::size_t>(count));
            return Wait::Progress;
        }
        if (count == 0) {
            m_failure = "end of stream";
            return Wait::LinkLost;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return Wait::TimedOut;
        }
        if (errno != EINTR) {
            m_failure = std::strerror(errno);
            return Wait::LinkLost;
        }
    }
}

// Each sendmsg gathers up to kWritePieces queued pieces and consumes what was written, even part
// of a frame. EAGAIN leaves the rest for POLLOUT in serve.
void Connection::flush() {
    while (!m_queue.empty()) {
        std::array<iovec, kWritePieces> pieces{};
        msghdr message{};
        message.msg_iov = pieces.data();
        message.msg_iovlen = m_queue.gather(pieces.data(), pieces.size());
        // MSG_NOSIGNAL turns writing to a closed peer into an error rather than SIGPIPE.
        const ssize_t written = ::sendmsg(m_fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written >= 0) {
            m_queue.consume(static_cast<std::size_t>(written));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            // The reading side sees the broken link and reports it.
            m_queue.clear();
            ::shutdown(m_fd, SHUT_RDWR);
        }
    }
    // The drain deadline measures how long the queue has stayed non-empty. Partial writes do not
    // reset it; only emptying does.
    if (m_queue.empty()) {
        m_drainDeadline.reset();
    }
}

// Every call is made without m_mutex held, so the callback may call send or close, which take it.
void Connection::deliver(const OnClientMessageCallback& onMessage, WebSocketMessage message) {
    if (onMessage) {
        onMessage(m_state, *this, message);
    }
}

// m_discardInput belongs to the connection thread, so it is set before the lock.
void Connection::failProtocol(const std::string& what) {
    log("WebSocket protocol error from " + m_state->getRemoteIp() + " (connection " + m_state->getId() +
        "): " + what);
    m_discardInput = true;
    std::lock_guard lock(m_mutex);
    startClose(kProtocolErrorCode, kProtocolErrorMessage);
}

// Logs only while Open, so a refusal after closing has started stays quiet.
void Connection::refuse(std::uint16_t code, const char* reason, const std::string& what) {
    std::lock_guard lock(m_mutex);
    if (m_linkState == State::Open) {
        log("WebSocket message from " + m_state->getRemoteIp() + " (connection " + m_state->getId() + ") " +
            what + ", closing the connection");
    }
    startClose(code, reason);
}

// True only when a close frame was queued. The close frame goes into the queue directly, so the
// kMaxQueuedBytes check does not apply to it.
bool Connection::startClose(std::uint16_t code, const std::string& reason) {
    if (m_linkState != State::Open) {
        return false;
    }
    m_closeCode = code;
    m_closeReason = reason;
    m_linkState = State::Closing;
    m_closeDeadline = Clock::now() + kCloseTimeout;
    // The close frame is the last thing sent, so it may go beyond the bound.
    if (m_queue.empty()) {
        m_drainDeadline = Clock::now() + kDrainTimeout;
    }
    m_queue.push(Opcode::Close, encodeClosePayload(code, reason));
    return true;
}

// Callers hold m_mutex. A payload that would exceed the bound is dropped, and the connection is
// cut off.
void Connection::enqueue(Opcode opcode, std::string payload) {
    // With 16 MiB minus 100 bytes queued, a 200-byte payload exceeds the bound.
    if (m_queue.bytes() + payload.size() > kMaxQueuedBytes) {
        cutOff("more than 16 MiB wait to be sent");
        return;
    }
    // Only a queue going from empty starts the 30 s drain clock.
    if (m_queue.empty()) {
        m_drainDeadline = Clock::now() + kDrainTimeout;
    }
    m_queue.push(opcode, std::move(payload));
}

// Callers hold m_mutex. No close frame is sent, and m_cutOff makes run report Error.
void Connection::cutOff(const std::string& why) {
    log("WebSocket connection " + m_state->getId() + " (" + m_state->getRemoteIp() + ") cut off: " + why);
    m_cutOff = why;
    m_linkState = State::Closed;
    m_queue.clear();
    ::shutdown(m_fd, SHUT_RDWR);
}

// The line is built first and written with one operator<<.
void Connection::log(const std::string& line) const {
    // One write, so lines of different connections never mix.
    std::cerr << line + '\n';
}

// Reads the atomic without the lock; send uses it only to decide whether to log.
bool Connection::isOpen() const {
    return m_linkState == State::Open;
}

}  // namespace ws
