/*
 * A blocking WebSocket client for tests, built on one Asio io_context and TCP socket held in Link.
 * Every wait starts an asynchronous operation and runs the context only until a deadline through
 * runUntil, so connect and the frame reads never block past their time-out. Received bytes gather
 * in Link::input. The handshake parser and readExactly both take from it, so bytes that arrive
 * together with the handshake answer stay there for the first frame. Outgoing frames are masked
 * with one fixed key, and m_closeSent makes the client send at most one close frame.
 */
#include "support/WsClient.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/parser.hpp>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace qor::config_server::test {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;
using net::ip::tcp;

namespace {

// The sample key of the WebSocket standard and the accept value it must produce.
constexpr const char* kKey = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr const char* kExpectedAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";
// The one masking key of every frame sent: frameHeader writes it after the length, and maskedFrame
// applies it to the payload.
constexpr std::array<unsigned char, 4> kMask{0x37, 0xfa, 0x21, 0x3d};

// Runs the context until `done` or the deadline; a late operation is cancelled and finished off.
void runUntil(net::io_context& context, tcp::socket& socket, const bool& done, Clock::time_point deadline) {
    // A run that ran out of work leaves the context stopped, and without restart the next
    // run_until would return at once.
    context.restart();
    context.run_until(deadline);
    if (!done) {
        boost::system::error_code ignored;
        // Cancelling makes the pending operation complete with operation_aborted. Running the
        // context to the end then delivers that handler before the caller returns, since the
        // handler writes to the caller's stack variables.
        socket.cancel(ignored);
        context.restart();
        context.run();
    }
}

}  // namespace

// `input` holds received bytes not yet consumed. `response` keeps the header of the handshake
// answer for responseHeader and responseStatus.
struct WsClient::Link {
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket{context};
    boost::beast::flat_buffer input;
    boost::beast::http::response_header<> response;
};

WsClient::WsClient() : m_link(std::make_unique<Link>()) {}

// Closes without sending a close frame, so to the server a client that is simply destroyed looks
// like a dropped link.
WsClient::~WsClient() {
    boost::system::error_code ignored;
    m_link->socket.close(ignored);
}

bool WsClient::connect(const std::string& host, int port, const std::string& path,
                       const Headers& extraHeaders, std::chrono::milliseconds timeout) {
    // One deadline bounds both connecting and reading the handshake answer. Name resolution runs
    // synchronously before it.
    const auto deadline = Clock::now() + timeout;
    boost::system::error_code ec;
    tcp::resolver resolver(m_link->context);
    const auto endpoints = resolver.resolve(host, std::to_string(port), ec);
    if (ec) {
        return false;
    }
    // The handler captures `ec` and `done` by reference; runUntil guarantees it has run before
    // they go out of scope. A time-out arrives in `ec` as operation_aborted.
    bool done = false;
    net::async_connect(m_link->socket, endpoints,
                       [&](const boost::system::error_code& e, const tcp::endpoint&) {
                           ec = e;
                           done = true;
                       });
    runUntil(m_link->context, m_link->socket, done, deadline);
    if (ec || !done) {
        return false;
    }
    // Without it, a message sent right after another waits for the server's delayed ACK.
    m_link->socket.set_option(tcp::no_delay(true), ec);

    // Built by hand with a fixed key, so the accept value to compare is a constant. Extra headers
    // are appended verbatim, which lets a test send duplicate or empty ones.
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + kKey +
                          "\r\nSec-WebSocket-Version: 13\r\n";
    for (const auto& [name, value] : extraHeaders) {
        request += name + ": " + value + "\r\n";
    }
    request += "\r\n";
    net::write(m_link->socket, net::buffer(request), ec);
    if (ec) {
        return false;
    }

    // An empty body makes the parser stop at the end of the header.
    http::response_parser<http::empty_body> parser;
    // Buffered bytes are fed first, and more are read only when none are buffered or the parser
    // took none. While the header is incomplete, need_more is expected and not a failure.
    while (!parser.is_header_done()) {
        std::size_t used = 0;
        if (m_link->input.size() > 0) {
            used = parser.put(m_link->input.data(), ec);
            m_link->input.consume(used);
            if (ec && ec != http::error::need_more) {
                return false;
            }
        }
        try {
            // readSome throws on a time-out; the catch turns that into the false this method
            // promises.
            if (!parser.is_header_done() && used == 0 && !readSome(deadline)) {
                return false;
            }
        } catch (const std::runtime_error&) {
            return false;
        }
    }
    const auto& response = parser.get();
    // Saved before the status is checked, so a refused answer such as a 403 can still be
    // inspected.
    m_link->response = response.base();
    return response.result() == http::status::switching_protocols &&
           response[http::field::sec_websocket_accept] == kExpectedAccept;
}

std::string WsClient::responseHeader(const std::string& name) const {
    return std::string(m_link->response[name]);
}

int WsClient::responseStatus() const {
    return static_cast<int>(m_link->response.result_int());
}

void WsClient::sendText(const std::string& text) {
    sendFrame(Text, true, text);
}

void WsClient::sendBinary(const std::string& data) {
    sendFrame(Binary, true, data);
}

void WsClient::ping(const std::string& payload) {
    sendFrame(Ping, true, payload);
}

void WsClient::sendFrame(Opcode opcode, bool fin, const std::string& payload) {
    if (!writeFrame(opcode, fin, payload)) {
        throw std::runtime_error("WsClient: sending a frame failed");
    }
}

void WsClient::sendRaw(const std::string& bytes) {
    if (!writeRaw(bytes)) {
        throw std::runtime_error("WsClient: sending bytes failed");
    }
}

// Trace for Text, fin set, length 300: first byte 0x80|0x1, then 0x80|126, then the two length
// bytes 0x01 0x2C, then the four key bytes. Up to 125 needs no extra length bytes, and above
// 0xFFFF eight are used.
std::string WsClient::frameHeader(Opcode opcode, bool fin, std::uint64_t length) {
    std::string header;
    header.push_back(static_cast<char>((fin ? 0x80 : 0x00) | opcode));
    int extensionBytes = 0;
    if (length <= 125) {
        header.push_back(static_cast<char>(0x80 | length));
    } else if (length <= 0xFFFF) {
        header.push_back(static_cast<char>(0x80 | 126));
        extensionBytes = 2;
    } else {
        header.push_back(static_cast<char>(0x80 | 127));
        extensionBytes = 8;
    }
    // Writes the extended length highest byte first.
    for (int i = extensionBytes - 1; i >= 0; --i) {
        header.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    }
    header.append(kMask.begin(), kMask.end());
    return header;
}

std::string WsClient::maskedFrame(Opcode opcode, bool fin, const std::string& payload) {
    std::string frame = frameHeader(opcode, fin, payload.size());
    const std::size_t payloadAt = frame.size();
    frame += payload;
    // Byte i of the payload uses key byte i % 4, counted from the start of the payload.
    for (std::size_t i = 0; i < payload.size(); ++i) {
        frame[payloadAt + i] = static_cast<char>(payload[i] ^ kMask[i % 4]);
    }
    return frame;
}

// One deadline covers every frame of the message, not each frame.
std::optional<WsClient::Message> WsClient::receive(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    Frame frame;
    while (readFrame(frame, deadline)) {
        switch (frame.opcode) {
            case Close: {
                // 1005 stands when the payload is too short to carry a status.
                Message message{.type = Message::Type::Close, .data = {}, .closeCode = 1005, .frames = 1};
                if (frame.payload.size() >= 2) {
                    message.closeCode =
                        static_cast<std::uint16_t>((static_cast<unsigned char>(frame.payload[0]) << 8) |
                                                   static_cast<unsigned char>(frame.payload[1]));
                    message.data = frame.payload.substr(2);
                }
                // Answers only the first close, echoing just the first two payload bytes, so the
                // status is returned without the reason.
                if (!m_closeSent) {
                    m_closeSent = true;
                    writeFrame(Close, true, frame.payload.substr(0, 2));
                }
                return message;
            }
            case Ping:
            case Pong:
                // Control frames are returned at once, even in the middle of a fragmented message.
                // m_partial keeps its fragments, so the next continuation resumes that message.
                return Message{.type = frame.opcode == Ping ? Message::Type::Ping : Message::Type::Pong,
                               .data = std::move(frame.payload),
                               .closeCode = 0,
                               .frames = 1};
            case Text:
            case Binary:
                // Text or Binary starts a new message and drops any unfinished one. Continuation
                // and any other opcode fall through and append to the current message.
                m_partialType = frame.opcode == Text ? Message::Type::Text : Message::Type::Binary;
                m_partial.clear();
                m_partialFrames = 0;
                [[fallthrough]];
            default:
                m_partial += frame.payload;
                ++m_partialFrames;
        }
        // On the final frame the gathered data is moved out; the next Text or Binary frame clears
        // m_partial before reuse.
        if (frame.fin) {
            return Message{.type = m_partialType,
                           .data = std::move(m_partial),
                           .closeCode = 0,
                           .frames = m_partialFrames};
        }
    }
    // Reached when readFrame returns false because the link ended or failed. A time-out instead
    // throws from readSome.
    return std::nullopt;
}

void WsClient::close(std::uint16_t code, const std::string& reason, std::chrono::milliseconds timeout) {
    if (!m_closeSent) {
        m_closeSent = true;
        std::string payload{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        // If the wait below times out, readSome throws, and the shutdown and close after it are
        // skipped.
        if (writeFrame(Close, true, payload + reason)) {
            const auto deadline = Clock::now() + timeout;
            Frame frame;
            // Frames before the server's close are read and discarded.
            while (readFrame(frame, deadline) && frame.opcode != Close) {
            }
        }
    }
    boost::system::error_code ignored;
    m_link->socket.shutdown(tcp::socket::shutdown_both, ignored);
    m_link->socket.close(ignored);
}

bool WsClient::writeFrame(std::uint8_t opcode, bool fin, const std::string& payload) {
    return writeRaw(maskedFrame(static_cast<Opcode>(opcode), fin, payload));
}

bool WsClient::writeRaw(const std::string& bytes) {
    boost::system::error_code ec;
    net::write(m_link->socket, net::buffer(bytes), ec);
    return !ec;
}

// prepare reserves 16 KiB in `input`. After success, commit makes exactly `count` of those bytes
// readable. eof or a reset return false; only a time-out throws.
bool WsClient::readSome(Clock::time_point deadline) {
    bool done = false;
    boost::system::error_code ec;
    std::size_t count = 0;
    m_link->socket.async_read_some(m_link->input.prepare(16 * 1024),
                                   [&](const boost::system::error_code& e, std::size_t n) {
                                       ec = e;
                                       count = n;
                                       done = true;
                                   });
    runUntil(m_link->context, m_link->socket, done, deadline);
    if (ec == net::error::operation_aborted) {
        throw std::runtime_error("WsClient: timed out waiting for the server");
    }
    if (ec) {
        return false;
    }
    m_link->input.commit(count);
    return true;
}

bool WsClient::readExactly(std::uint64_t count, std::string& out, Clock::time_point deadline) {
    while (count > 0) {
        if (m_link->input.size() == 0 && !readSome(deadline)) {
            return false;
        }
        const auto available = m_link->input.data();
        // Takes what is buffered, capped at what is still needed, so bytes of the next frame stay
        // in `input`.
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(count, available.size()));
        out.append(static_cast<const char*>(available.data()), take);
        m_link->input.consume(take);
        count -= take;
    }
    return true;
}

bool WsClient::readFrame(Frame& frame, Clock::time_point deadline) {
    std::string head;
    if (!readExactly(2, head, deadline)) {
        return false;
    }
    // Bit 0x80 of the first byte is the end bit and its low four bits are the opcode. The low
    // seven bits of the second byte are the length.
    frame.fin = (head[0] & 0x80) != 0;
    frame.opcode = static_cast<std::uint8_t>(head[0] & 0x0F);
    std::uint64_t length = head[1] & 0x7F;
    // 126 means two more length bytes follow and 127 means eight, both highest byte first.
    if (length >= 126) {
        std::string extended;
        if (!readExactly(length == 126 ? 2 : 8, extended, deadline)) {
            return false;
        }
        length = 0;
        for (const char byte : extended) {
            length = (length << 8) | static_cast<unsigned char>(byte);
        }
    }
    // Checked only after the length bytes are read. This throws, unlike the false returned for a
    // closed link.
    if ((head[0] & 0x70) != 0 || (head[1] & 0x80) != 0) {
        throw std::runtime_error("WsClient: server frame with reserved bits or a mask");
    }
    frame.payload.clear();
    return readExactly(length, frame.payload, deadline);
}

}  // namespace qor::config_server::test
