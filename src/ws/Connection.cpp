#include "ws/Connection.hpp"

#include "ws/CloseStatus.hpp"
#include "ws/Utf8.hpp"

#include <boost/asio/write.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <poll.h>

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
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;

WebSocketMessage payloadMessage(WebSocketMessageType type, std::string payload, bool binary = false) {
    WebSocketMessage message;
    message.type = type;
    message.str = std::move(payload);
    message.binary = binary;
    return message;
}

}  // namespace

Connection::Connection(net::ip::tcp::socket socket, std::shared_ptr<ConnectionState> state,
                       int handshakeTimeoutSecs)
    : m_socket(std::move(socket)), m_state(std::move(state)), m_handshakeTimeout(handshakeTimeoutSecs) {}

void Connection::run(const OnClientMessageCallback& onMessage) {
    WebSocketOpenInfo openInfo;
    if (!handshake(openInfo)) {
        std::cerr << "WebSocket handshake with " << m_state->getRemoteIp() << " (connection "
                  << m_state->getId() << ") failed: " << m_readFailure << std::endl;
        m_linkState = State::Closed;
        abort();
        return;
    }
    WebSocketMessage open;
    open.type = WebSocketMessageType::Open;
    open.openInfo = std::move(openInfo);
    deliver(onMessage, std::move(open));

    readFrames(onMessage);

    bool broken = false;
    {
        std::lock_guard lock(m_writeMutex);
        if (m_linkState == State::Open) {
            broken = true;
            m_closeCode = kAbnormalClosureCode;
            m_closeReason = kAbnormalClosureMessage;
        }
        m_linkState = State::Closed;
    }
    abort();
    if (broken) {
        WebSocketMessage error;
        error.type = WebSocketMessageType::Error;
        error.errorReason = m_readFailure;
        deliver(onMessage, std::move(error));
    }
    WebSocketMessage closed;
    closed.type = WebSocketMessageType::Close;
    closed.closeCode = m_closeCode;
    closed.closeReason = m_closeReason;
    deliver(onMessage, std::move(closed));
}

void Connection::send(const std::string& text, bool binary) {
    if (!binary && !isValidUtf8(text)) {
        if (m_linkState == State::Open) {
            std::cerr << "WebSocket text for " << m_state->getRemoteIp() << " (connection "
                      << m_state->getId() << ") is not valid UTF-8, closing the connection" << std::endl;
        }
        close(kInvalidFramePayloadDataCode, kInvalidFramePayloadDataMessage);
        return;
    }
    std::lock_guard lock(m_writeMutex);
    if (m_linkState != State::Open) {
        return;
    }
    writeFrames(binary ? Opcode::Binary : Opcode::Text, text);
}

void Connection::close(std::uint16_t code, const std::string& reason) {
    std::lock_guard lock(m_writeMutex);
    if (m_linkState == State::Connecting) {
        m_linkState = State::Closed;
        abort();
        return;
    }
    beginCloseLocked(code, reason);
}

void Connection::abort() {
    beast::error_code ignored;
    m_socket.shutdown(net::ip::tcp::socket::shutdown_both, ignored);
}

bool Connection::handshake(WebSocketOpenInfo& openInfo) {
    m_readDeadline = Clock::now() + m_handshakeTimeout;
    http::request_parser<http::empty_body> parser;
    while (!parser.is_done()) {
        std::size_t used = 0;
        if (m_input.size() > 0) {
            beast::error_code ec;
            used = parser.put(m_input.data(), ec);
            m_input.consume(used);
            if (ec && ec != http::error::need_more) {
                m_readFailure = ec.message();
                return false;
            }
        }
        if (!parser.is_done() && used == 0 && !readSome()) {
            return false;
        }
    }
    const auto& request = parser.get();
    beast::error_code ec;
    // Beast checks the upgrade request and writes the answer: 101, or an HTTP error. It is not told of
    // any extension, so permessage-deflate is never accepted.
    beast::websocket::stream<net::ip::tcp::socket&> upgrade(m_socket);
    upgrade.accept(request, ec);
    if (ec) {
        m_readFailure = ec.message();
        return false;
    }
    openInfo.uri = std::string(request.target());
    for (const auto& field : request) {
        openInfo.headers[std::string(field.name_string())] = std::string(field.value());
    }
    m_readDeadline = Clock::time_point::max();

    std::lock_guard lock(m_writeMutex);
    if (m_linkState != State::Connecting) {
        m_readFailure = "server stopped";
        return false;
    }
    m_linkState = State::Open;
    return true;
}

void Connection::readFrames(const OnClientMessageCallback& onMessage) {
    std::string message;
    // Continuation while no message is in progress.
    Opcode messageOpcode = Opcode::Continuation;
    Frame frame;
    while (readFrame(frame)) {
        if (frame.opcode == Opcode::Close) {
            if (frame.payload.size() == 1) {
                failProtocol("close frame with a one-byte payload");
                return;
            }
            std::uint16_t code = kNoStatusCode;
            std::string reason;
            if (frame.payload.size() >= 2) {
                code = static_cast<std::uint16_t>((static_cast<unsigned char>(frame.payload[0]) << 8) |
                                                  static_cast<unsigned char>(frame.payload[1]));
                reason = frame.payload.substr(2);
            }
            // Answers a close the peer started; ends the one this side started.
            beginClose(code, reason);
            return;
        }
        // Once closing, only the peer's close frame matters.
        if (m_linkState != State::Open) {
            continue;
        }
        if (frame.opcode == Opcode::Ping) {
            {
                std::lock_guard lock(m_writeMutex);
                if (m_linkState == State::Open) {
                    writeFrames(Opcode::Pong, frame.payload);
                }
            }
            deliver(onMessage, payloadMessage(WebSocketMessageType::Ping, std::move(frame.payload)));
            continue;
        }
        if (frame.opcode == Opcode::Pong) {
            deliver(onMessage, payloadMessage(WebSocketMessageType::Pong, std::move(frame.payload)));
            continue;
        }
        const bool isContinuation = frame.opcode == Opcode::Continuation;
        if (isContinuation == (messageOpcode == Opcode::Continuation)) {
            failProtocol(isContinuation ? "continuation frame outside a message"
                                        : "new message before the previous one ended");
            return;
        }
        if (!isContinuation) {
            messageOpcode = frame.opcode;
            message.clear();
        }
        message += frame.payload;
        const bool binary = messageOpcode == Opcode::Binary;
        if (!frame.fin) {
            deliver(onMessage,
                    payloadMessage(WebSocketMessageType::Fragment, std::move(frame.payload), binary));
            continue;
        }
        messageOpcode = Opcode::Continuation;
        if (!binary && !isValidUtf8(message)) {
            std::cerr << "WebSocket text from " << m_state->getRemoteIp() << " (connection "
                      << m_state->getId() << ") is not valid UTF-8, closing the connection" << std::endl;
            beginClose(kInvalidFramePayloadDataCode, kInvalidFramePayloadDataMessage);
            continue;
        }
        deliver(onMessage, payloadMessage(WebSocketMessageType::Message, std::move(message), binary));
        message.clear();
    }
}

bool Connection::readFrame(Frame& frame) {
    std::string head;
    if (!readExactly(2, head)) {
        return false;
    }
    const auto first = static_cast<unsigned char>(head[0]);
    const auto second = static_cast<unsigned char>(head[1]);
    frame.fin = (first & 0x80) != 0;
    frame.opcode = static_cast<Opcode>(first & 0x0F);
    std::uint64_t length = second & 0x7F;
    if (length >= 126) {
        std::string extended;
        if (!readExactly(length == 126 ? 2 : 8, extended)) {
            return false;
        }
        length = 0;
        for (const char byte : extended) {
            length = (length << 8) | static_cast<unsigned char>(byte);
        }
    }
    if ((first & 0x70) != 0) {
        failProtocol("reserved bits set without a negotiated extension");
        return false;
    }
    if ((second & 0x80) == 0) {
        failProtocol("client frame not masked");
        return false;
    }
    if ((length >> 63) != 0) {
        failProtocol("payload length out of range");
        return false;
    }
    switch (frame.opcode) {
        case Opcode::Continuation:
        case Opcode::Text:
        case Opcode::Binary:
        case Opcode::Close:
        case Opcode::Ping:
        case Opcode::Pong:
            break;
        default:
            failProtocol("unknown opcode");
            return false;
    }
    if (isControl(frame.opcode) && (!frame.fin || length > kMaxControlPayload)) {
        failProtocol("fragmented or oversized control frame");
        return false;
    }
    std::string mask;
    frame.payload.clear();
    if (!readExactly(4, mask) || !readExactly(length, frame.payload)) {
        return false;
    }
    for (std::size_t i = 0; i < frame.payload.size(); ++i) {
        frame.payload[i] = static_cast<char>(frame.payload[i] ^ mask[i % 4]);
    }
    return true;
}

bool Connection::readSome() {
    const auto deadline = m_readDeadline.load();
    int timeoutMs = -1;
    if (deadline != Clock::time_point::max()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        timeoutMs = static_cast<int>(std::max<decltype(left)>(left, 0));
    }
    pollfd descriptor{m_socket.native_handle(), POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&descriptor, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        m_readFailure = "timed out";
        return false;
    }
    if (ready < 0) {
        m_readFailure = std::strerror(errno);
        return false;
    }
    beast::error_code ec;
    const std::size_t count = m_socket.read_some(m_input.prepare(kReadChunk), ec);
    if (ec) {
        m_readFailure = ec.message();
        return false;
    }
    m_input.commit(count);
    return true;
}

bool Connection::readExactly(std::uint64_t count, std::string& out) {
    // Grows only with the bytes that really arrive, whatever length a frame header claims.
    while (count > 0) {
        if (m_input.size() == 0 && !readSome()) {
            return false;
        }
        const auto available = m_input.data();
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(count, available.size()));
        out.append(static_cast<const char*>(available.data()), take);
        m_input.consume(take);
        count -= take;
    }
    return true;
}

void Connection::deliver(const OnClientMessageCallback& onMessage, WebSocketMessage message) {
    if (onMessage) {
        onMessage(m_state, *this, message);
    }
}

void Connection::failProtocol(const std::string& what) {
    std::cerr << "WebSocket protocol error from " << m_state->getRemoteIp() << " (connection "
              << m_state->getId() << "): " << what << std::endl;
    beginClose(kProtocolErrorCode, kProtocolErrorMessage);
}

bool Connection::beginClose(std::uint16_t code, const std::string& reason) {
    std::lock_guard lock(m_writeMutex);
    return beginCloseLocked(code, reason);
}

bool Connection::beginCloseLocked(std::uint16_t code, const std::string& reason) {
    if (m_linkState != State::Open) {
        return false;
    }
    m_closeCode = code;
    m_closeReason = reason;
    m_linkState = State::Closing;
    m_readDeadline = Clock::now() + kCloseTimeout;
    writeFrames(Opcode::Close, encodeClosePayload(code, reason));
    return true;
}

void Connection::writeFrames(Opcode opcode, const std::string& payload) {
    std::size_t offset = 0;
    do {
        const std::size_t size = std::min(kMaxFramePayload, payload.size() - offset);
        const bool fin = offset + size == payload.size();
        const std::string header = encodeFrameHeader(opcode, fin, size);
        const std::array buffers{net::buffer(header), net::buffer(payload.data() + offset, size)};
        beast::error_code ec;
        net::write(m_socket, buffers, ec);
        if (ec) {
            // The connection thread sees the broken link on its next read.
            abort();
            return;
        }
        offset += size;
        opcode = Opcode::Continuation;
    } while (offset < payload.size());
}

}  // namespace ws
