#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qor::config_server::test {

// A blocking WebSocket client for tests. Every wait is bounded: connect gives up with false, receive
// throws std::runtime_error when its time-out passes. Frames it sends are masked; frames it reads are
// reassembled into messages, and the number of frames of each message is kept so tests can check how
// the server split it. Not thread-safe: one thread per client.
//
//     WsClient client;
//     ASSERT_TRUE(client.connect("127.0.0.1", port));
//     client.sendText(R"({"headerId":1, ...})");
//     auto answer = client.receive();   // answer->type == WsClient::Message::Type::Text
class WsClient {
public:
    enum Opcode : std::uint8_t {
        Continuation = 0x0,
        Text = 0x1,
        Binary = 0x2,
        Close = 0x8,
        Ping = 0x9,
        Pong = 0xA
    };

    struct Message {
        enum class Type { Text, Binary, Ping, Pong, Close };
        Type type = Type::Text;
        std::string data;             // the payload; for Close the reason
        std::uint16_t closeCode = 0;  // Close only: 1005 when the frame carried no status
        int frames = 1;               // frames that carried it
    };

    using Headers = std::vector<std::pair<std::string, std::string>>;

    // Generous, since sanitized builds under a full parallel test run can be many times slower;
    // it only bounds a wait that a fault would make endless.
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    WsClient();
    ~WsClient();

    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    // Connects and runs the opening handshake for `path` with the extra request headers. False when the
    // connection is refused or closed, the answer is not 101 with the right accept key, or time runs out.
    bool connect(const std::string& host, int port, const std::string& path = "/",
                 const Headers& extraHeaders = {}, std::chrono::milliseconds timeout = kDefaultTimeout);
    // A field of the server's handshake answer; empty when it is absent.
    std::string responseHeader(const std::string& name) const;
    // The status of the server's handshake answer, once connect has read one.
    int responseStatus() const;

    // The senders throw std::runtime_error when the write fails.
    void sendText(const std::string& text);
    void sendBinary(const std::string& data);
    void ping(const std::string& payload = {});
    // One frame exactly as given (masked): for fragmented messages and payloads a sender should refuse.
    void sendFrame(Opcode opcode, bool fin, const std::string& payload);
    // Bytes as they are, for a frame whose payload is announced but never sent in full.
    void sendRaw(const std::string& bytes);
    // The masked header of a frame that announces `length` payload bytes.
    static std::string frameHeader(Opcode opcode, bool fin, std::uint64_t length);
    // One whole masked frame, for a test that writes it in pieces with sendRaw.
    static std::string maskedFrame(Opcode opcode, bool fin, const std::string& payload);

    // The next message: text and binary reassembled from their frames, ping, pong and close as they come.
    // A close frame from the server is answered with the same status. nullopt when the connection ended
    // without a close frame.
    std::optional<Message> receive(std::chrono::milliseconds timeout = kDefaultTimeout);

    // Sends a close frame (unless the server's has been answered), waits for the server's close frame or
    // the end of the connection, and closes the socket.
    void close(std::uint16_t code = 1000, const std::string& reason = {},
               std::chrono::milliseconds timeout = kDefaultTimeout);

private:
    struct Frame {
        bool fin = false;
        std::uint8_t opcode = 0;
        std::string payload;
    };

    bool writeFrame(std::uint8_t opcode, bool fin, const std::string& payload);
    bool writeRaw(const std::string& bytes);
    bool readSome(std::chrono::steady_clock::time_point deadline);
    bool readExactly(std::uint64_t count, std::string& out, std::chrono::steady_clock::time_point deadline);
    bool readFrame(Frame& frame, std::chrono::steady_clock::time_point deadline);

    // The socket and its buffers, kept out of this header so that tests need not compile the network
    // library.
    struct Link;
    std::unique_ptr<Link> m_link;
    bool m_closeSent = false;
    std::string m_partial;
    Message::Type m_partialType = Message::Type::Text;
    int m_partialFrames = 0;
};

}  // namespace qor::config_server::test
