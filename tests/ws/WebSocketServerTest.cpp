/*
 * Runs a WebSocketServer on a free loopback port and drives it end to end with two kinds of
 * client. WsClient speaks the protocol and answers closes; RawClient writes exact bytes and
 * reports how the server ends the link. The fixture's callback records every event under m_mutex,
 * wakes waitFor through m_changed, and answers messages through the replaceable `answer`. Tests
 * check both what the client received and what the callback saw, including ids, close codes and
 * error reasons. A test that sets originCheck must do so before startServer.
 */
#include "ws/WebSocketServer.hpp"

#include "support/LoopbackEnds.hpp"
#include "support/WsClient.hpp"
#include "ws/CloseStatus.hpp"
#include "ws/Connection.hpp"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ws {
namespace {

using qor::config_server::test::loopbackEndsOf;
using qor::config_server::test::waitUntilReadByServer;
using qor::config_server::test::WsClient;
using Type = WsClient::Message::Type;
using namespace std::chrono_literals;

// Upper bound of every wait on the server's threads, so a fault fails the test instead of hanging it.
constexpr auto kPatience = 10s;
// Answers to "big" are this large: a few fill every socket buffer between server and client.
constexpr std::size_t kBigAnswer = 2 * 1024 * 1024;

using Clock = std::chrono::steady_clock;

// A client on a bare TCP socket: it writes bytes as they are and answers nothing, so that a test sees
// exactly what the server sends and how it ends the link.
class RawClient {
public:
    // Filled by readToEnd. `at` is stamped in the read's handler, so it marks when the end arrived
    // rather than when the wait returned.
    struct Ending {
        std::string received;           // what came before the end
        boost::system::error_code how;  // eof when the server closed its side, reset when it reset
        Clock::time_point at;
    };

    // Connects synchronously, so a refused connection throws from the constructor and fails the
    // test. No-delay makes each send leave at once rather than join the next one.
    explicit RawClient(int port) : m_socket(m_context) {
        m_socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)});
        m_socket.set_option(boost::asio::ip::tcp::no_delay(true));
    }

    // False when the link fails before all of it is written.
    bool send(const std::string& bytes) {
        boost::system::error_code ec;
        boost::asio::write(m_socket, boost::asio::buffer(bytes), ec);
        return !ec;
    }

    // Runs the opening handshake; true when the server switched protocols.
    bool upgrade() {
        const bool sent = send(
            "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        std::size_t size = 0;
        // read_until may take in bytes past the blank line. `size` counts only up to it, so the
        // erase below leaves any early frame bytes in m_input for read.
        const bool done = run([&](auto handler) {
            boost::asio::async_read_until(m_socket, boost::asio::dynamic_buffer(m_input), "\r\n\r\n",
                                          [&, handler](const boost::system::error_code& e, std::size_t n) {
                                              size = n;
                                              handler(e);
                                          });
        });
        // rfind at position 0 is a prefix test on the status line.
        const bool switched = sent && done && !m_ec && m_input.rfind("HTTP/1.1 101 ", 0) == 0;
        m_input.erase(0, size);
        return switched;
    }

    // The next `count` bytes; nullopt when the link ends or nothing comes for kPatience.
    std::optional<std::string> read(std::size_t count) {
        // Bytes already in m_input count toward `count`, so only the rest is read from the socket.
        const std::size_t missing = count > m_input.size() ? count - m_input.size() : 0;
        const bool done = run([&](auto handler) {
            boost::asio::async_read(
                m_socket, boost::asio::dynamic_buffer(m_input), boost::asio::transfer_exactly(missing),
                [handler](const boost::system::error_code& e, std::size_t) { handler(e); });
        });
        if (!done || m_ec) {
            return std::nullopt;
        }
        std::string bytes = m_input.substr(0, count);
        m_input.erase(0, count);
        return bytes;
    }

    // Reads until the server ends the link; nullopt if it keeps it open for kPatience.
    std::optional<Ending> readToEnd() {
        Ending ending;
        const bool done = run([&](auto handler) {
            // With no completion condition, async_read keeps reading until an error ends it. That
            // is eof or a reset when the server ends the link.
            boost::asio::async_read(m_socket, boost::asio::dynamic_buffer(m_input),
                                    [&, handler](const boost::system::error_code& e, std::size_t) {
                                        ending.at = Clock::now();
                                        handler(e);
                                    });
        });
        if (!done) {
            return std::nullopt;
        }
        // Everything the read put into m_input before the end is handed back with the ending.
        ending.received = std::exchange(m_input, {});
        ending.how = m_ec;
        return ending;
    }

private:
    // Starts an operation that reports its outcome to the handler it is given, and waits for it.
    template <typename Start>
    bool run(Start start) {
        bool done = false;
        // The handler records into members and into the local `done`. If kPatience passes, cancel
        // makes the operation finish with operation_aborted, and run() delivers that while `done`
        // still exists. A timed-out or aborted operation reports false.
        start([this, &done](const boost::system::error_code& e) {
            m_ec = e;
            done = true;
        });
        m_context.restart();
        m_context.run_for(kPatience);
        if (!done) {
            boost::system::error_code ignored;
            m_socket.cancel(ignored);
            m_context.restart();
            m_context.run();
        }
        return done && m_ec != boost::asio::error::operation_aborted;
    }

    boost::asio::io_context m_context;
    boost::asio::ip::tcp::socket m_socket;
    std::string m_input;
    boost::system::error_code m_ec;
};

// Sends raw bytes on a new TCP connection and returns all the server answers until it ends the
// connection; nullopt if it keeps the connection open.
std::optional<std::string> exchangeRaw(int port, const std::string& sent) {
    RawClient client(port);
    if (!client.send(sent)) {
        return std::nullopt;
    }
    const auto ending = client.readToEnd();
    // Only eof and a reset count as the server ending the link. Any other error, or a wait that
    // ran out, gives nullopt.
    if (!ending ||
        (ending->how != boost::asio::error::eof && ending->how != boost::asio::error::connection_reset)) {
        return std::nullopt;
    }
    return ending->received;
}

// One callback event, stored with its connection's id and address as read during the call.
struct Seen {
    std::string id;
    std::string remoteIp;
    WebSocketMessage message;
};

// A server on a free loopback port whose callback records every message and answers text and binary
// messages through `answer` (an echo unless a test replaces it).
class WebSocketServerTest : public ::testing::Test {
protected:
    // Stops the server while the members its callback touches still exist. m_mutex, m_seen and the
    // others are declared after m_server, so they are destroyed before it.
    void TearDown() override {
        if (m_server) {
            m_server->stop();
        }
    }

    void startServer(int handshakeTimeoutSecs = WebSocketServer::kDefaultHandShakeTimeoutSecs) {
        // Port 0 lets the system pick a free port, read back later through getPort. Every other
        // setting but the handshake time-out is the server's default.
        m_server = std::make_unique<WebSocketServer>(
            0, "127.0.0.1", WebSocketServer::kDefaultTcpBacklog, WebSocketServer::kDefaultMaxConnections,
            handshakeTimeoutSecs, WebSocketServer::kDefaultAddressFamily,
            WebSocketServer::kPingIntervalSeconds);
        m_server->setOnClientMessageCallback([this](std::shared_ptr<ConnectionState> state, WebSocket& socket,
                                                    const WebSocketMessage& message) {
            {
                // Recorded and notified before `answer` runs, and outside the lock. A slow or
                // blocking answer therefore never delays waitFor or the recording of other events.
                std::lock_guard lock(m_mutex);
                m_seen.push_back({state->getId(), state->getRemoteIp(), message});
                if (message.type == WebSocketMessageType::Open) {
                    // Kept so a test can send on this connection from its own threads, outside the
                    // callback.
                    m_sockets.push_back(&socket);
                }
            }
            m_changed.notify_all();
            if (message.type == WebSocketMessageType::Message) {
                answer(socket, message);
            }
            if (message.type == WebSocketMessageType::Close) {
                // Dropped: the connection is closed.
                socket.send("too late", false);
            }
        });
        // originCheck is read here, so a test changes it only before calling startServer.
        m_server->setOriginCheck(originCheck);
        // With compression off, every frame's bytes stay exactly as the tests write and expect
        // them.
        m_server->disablePerMessageDeflate();
        const auto [listening, reason] = m_server->listen();
        // A failing ASSERT in a helper returns only from the helper; the test goes on and fails at
        // its first use of the server.
        ASSERT_TRUE(listening) << reason;
        m_server->start();
    }

    bool connect(WsClient& client, const std::string& path = "/", const WsClient::Headers& headers = {}) {
        return client.connect("127.0.0.1", m_server->getPort(), path, headers);
    }

    // A copy, taken under the lock, of the events of one type in the order the callback saw them.
    std::vector<Seen> seen(WebSocketMessageType type) {
        std::lock_guard lock(m_mutex);
        std::vector<Seen> result;
        std::copy_if(m_seen.begin(), m_seen.end(), std::back_inserter(result),
                     [type](const Seen& s) { return s.message.type == type; });
        return result;
    }

    // Waits until the callback has seen `count` messages of the type.
    std::vector<Seen> waitFor(WebSocketMessageType type, std::size_t count = 1) {
        std::unique_lock lock(m_mutex);
        // wait_for gives up after kPatience even if fewer events came. The caller's size check
        // then fails the test instead of letting it hang.
        m_changed.wait_for(lock, kPatience, [&] {
            return static_cast<std::size_t>(
                       std::count_if(m_seen.begin(), m_seen.end(),
                                     [type](const Seen& s) { return s.message.type == type; })) >= count;
        });
        // Unlocked first because seen takes the same mutex, and std::mutex is not recursive.
        lock.unlock();
        return seen(type);
    }

    // The client gets a close with the code and reason, and the server reports it as its count-th close.
    void expectClosed(WsClient& client, std::uint16_t code, const std::string& reason, std::size_t count,
                      const std::string& what) {
        // receive also answers the server's close frame with the same status, as a well-behaved
        // client would.
        const auto close = client.receive();
        ASSERT_TRUE(close) << what;
        EXPECT_EQ(close->type, Type::Close) << what;
        EXPECT_EQ(close->closeCode, code) << what;
        EXPECT_EQ(close->data, reason) << what;
        // One server serves every case of a loop, so `count` is the running total and
        // closes.back() is this client's close.
        const auto closes = waitFor(WebSocketMessageType::Close, count);
        ASSERT_EQ(closes.size(), count) << what;
        EXPECT_EQ(closes.back().message.closeCode, code) << what;
        EXPECT_EQ(closes.back().message.closeReason, reason) << what;
    }

    // Echoes, and answers "big" with kBigAnswer bytes; under one lock shared by every client, as the
    // service's router holds its own while it answers.
    void answerBigUnderOneLock() {
        answer = [this](WebSocket& socket, const WebSocketMessage& message) {
            // One mutex for all connections. If a send blocked while one client's buffers are
            // full, every other client's answer would wait here too; the tests using this check
            // that it does not.
            std::lock_guard lock(m_routing);
            socket.send(message.str == "big" ? std::string(kBigAnswer, 'x') : message.str, false);
        };
    }

    std::function<void(WebSocket&, const WebSocketMessage&)> answer =
        [](WebSocket& socket, const WebSocketMessage& message) { socket.send(message.str, message.binary); };
    OriginCheck originCheck;
    std::mutex m_routing;
    std::unique_ptr<WebSocketServer> m_server;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Seen> m_seen;
    std::vector<WebSocket*> m_sockets;
};

TEST_F(WebSocketServerTest, OpenCarriesTargetHeadersAddressAndCountingIds) {
    startServer();
    WsClient first;
    // The extra headers differ in case so the order and lookup of the header map can be checked.
    ASSERT_TRUE(connect(first, "/any/path?x=1", {{"X-b", "2"}, {"x-A", "1"}}));
    ASSERT_EQ(waitFor(WebSocketMessageType::Open).size(), 1u);
    WsClient second;
    ASSERT_TRUE(connect(second));
    const auto opens = waitFor(WebSocketMessageType::Open, 2);
    ASSERT_EQ(opens.size(), 2u);

    // Ids count up from 0 in the order the connections opened.
    EXPECT_EQ(opens[0].id, "0");
    EXPECT_EQ(opens[1].id, "1");
    EXPECT_EQ(opens[0].remoteIp, "127.0.0.1");
    const auto& info = opens[0].message.openInfo;
    EXPECT_EQ(info.uri, "/any/path?x=1");
    std::vector<std::string> names;
    for (const auto& [name, value] : info.headers) {
        names.push_back(name);
    }
    // WsClient's five handshake headers plus the two extras, in case-insensitive order with each
    // name's spelling kept.
    EXPECT_EQ(names, (std::vector<std::string>{"Connection", "Host", "Sec-WebSocket-Key",
                                               "Sec-WebSocket-Version", "Upgrade", "x-A", "X-b"}));
    EXPECT_EQ(info.headers.at("upgrade"), "websocket");
    EXPECT_EQ(opens[1].message.openInfo.uri, "/");
}

TEST_F(WebSocketServerTest, AnOriginThatTheCheckRefusesIsAnsweredWith403AndNeverOpens) {
    std::vector<std::string> checked;
    // Records every origin it is asked about and accepts only one.
    originCheck = [this, &checked](const std::string& origin) {
        std::lock_guard lock(m_mutex);
        checked.push_back(origin);
        return origin == "http://tool.example";
    };
    startServer();
    WsClient listed;
    ASSERT_TRUE(connect(listed, "/", {{"Origin", "http://tool.example"}}));
    WsClient native;
    // Sends no Origin header, and `checked` below gets no entry for it: the check is not called
    // without one.
    ASSERT_TRUE(connect(native));

    struct Case {
        WsClient::Headers headers;
        const char* what;
    };
    const std::vector<Case> cases = {
        {{{"Origin", "http://other.example"}}, "another origin"},
        {{{"Origin", "http://tool.example"}, {"origin", "http://other.example"}}, "a listed and another one"},
        {{{"Origin", ""}}, "an empty origin"},
    };
    for (const auto& c : cases) {
        WsClient refused;
        EXPECT_FALSE(connect(refused, "/", c.headers)) << c.what;
        // connect returned false, but the refused answer's status and headers were still kept.
        EXPECT_EQ(refused.responseStatus(), 403) << c.what;
        EXPECT_EQ(refused.responseHeader("Connection"), "close") << c.what;
    }
    {
        std::lock_guard lock(m_mutex);
        // Two Origin headers reach the check as one value joined by a comma and a space. A listed
        // origin next to another is therefore refused.
        EXPECT_EQ(checked, (std::vector<std::string>{"http://tool.example", "http://other.example",
                                                     "http://tool.example, http://other.example", ""}));
    }

    // The refusals leave the accepted connections working, and none of the refused ones produced
    // an Open.
    for (WsClient* client : {&listed, &native}) {
        client->sendText("still served");
        const auto echo = client->receive();
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->data, "still served");
    }
    EXPECT_EQ(seen(WebSocketMessageType::Open).size(), 2u);
}

TEST_F(WebSocketServerTest, ClientCloseIsAnsweredAndReportedWithItsStatus) {
    startServer();
    WsClient client;
    ASSERT_TRUE(connect(client));
    // Sends 4000 with its reason and waits for the server's close frame before shutting the
    // socket.
    client.close(4000, "bye");
    const auto closes = waitFor(WebSocketMessageType::Close);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].id, "0");
    EXPECT_EQ(closes[0].message.closeCode, 4000);
    EXPECT_EQ(closes[0].message.closeReason, "bye");
    EXPECT_TRUE(seen(WebSocketMessageType::Error).empty());
}

TEST_F(WebSocketServerTest, DroppedLinkIsReportedAsErrorThenAbnormalClose) {
    startServer();
    {
        // Destroyed without a close frame, because WsClient's destructor only closes its socket.
        WsClient client;
        ASSERT_TRUE(connect(client));
    }
    const auto closes = waitFor(WebSocketMessageType::Close);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].message.closeCode, kAbnormalClosureCode);
    // The drop is reported as one Error plus a Close with the abnormal-closure code, which the
    // client never sent.
    ASSERT_EQ(seen(WebSocketMessageType::Error).size(), 1u);
}

TEST_F(WebSocketServerTest, TextAndBinaryMessagesReachTheCallbackAndItsAnswersTheClient) {
    startServer();
    WsClient client;
    ASSERT_TRUE(connect(client));
    // Valid UTF-8 text, and binary bytes that would not be valid text. The echo keeps each
    // message's type through message.binary.
    client.sendText("h\xc3\xa9llo");
    client.sendBinary(std::string("\x00\xff\xfe", 3));

    auto text = client.receive();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->type, Type::Text);
    EXPECT_EQ(text->data, "h\xc3\xa9llo");
    auto binary = client.receive();
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->type, Type::Binary);
    EXPECT_EQ(binary->data, std::string("\x00\xff\xfe", 3));

    const auto messages = seen(WebSocketMessageType::Message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_FALSE(messages[0].message.binary);
    EXPECT_TRUE(messages[1].message.binary);
}

TEST_F(WebSocketServerTest, PingIsAnsweredWithPongAndShownToTheCallback) {
    startServer();
    WsClient client;
    ASSERT_TRUE(connect(client));
    client.ping("beat");
    const auto pong = client.receive();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->type, Type::Pong);
    EXPECT_EQ(pong->data, "beat");
    const auto pings = waitFor(WebSocketMessageType::Ping);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].message.str, "beat");
}

TEST_F(WebSocketServerTest, PerMessageDeflateIsNotAccepted) {
    startServer();
    WsClient client;
    // The client offers the extension, and the answer carries no Sec-WebSocket-Extensions field;
    // responseHeader gives an empty string for a field that is absent.
    ASSERT_TRUE(
        connect(client, "/", {{"Sec-WebSocket-Extensions", "permessage-deflate; client_max_window_bits"}}));
    EXPECT_EQ(client.responseHeader("Sec-WebSocket-Extensions"), "");
    client.sendText(std::string(1000, 'a'));
    const auto echo = client.receive();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->data, std::string(1000, 'a'));
}

TEST_F(WebSocketServerTest, FragmentedMessageIsDeliveredOnceAndWhole) {
    startServer();
    WsClient client;
    ASSERT_TRUE(connect(client));
    // The split falls inside a two-byte character, and a ping comes between the fragments.
    client.sendFrame(WsClient::Text, false, "Hel\xc3");
    client.ping("mid");
    client.sendFrame(WsClient::Continuation, false, "\xa9lo");
    client.sendFrame(WsClient::Continuation, true, " world");

    // The pong comes first: the ping is answered when it arrives, while the message is still
    // unfinished.
    const auto pong = client.receive();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->type, Type::Pong);
    const auto echo = client.receive();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->data, "Hel\xc3\xa9lo world");

    const auto messages = seen(WebSocketMessageType::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message.str, "Hel\xc3\xa9lo world");
    // Each frame that does not end the message is reported as a Fragment with its own bytes, even
    // one that ends inside a character. The final frame shows only inside the whole Message.
    const auto fragments = seen(WebSocketMessageType::Fragment);
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_EQ(fragments[0].message.str, "Hel\xc3");
}

TEST_F(WebSocketServerTest, ReceivedTextThatIsNotUtf8ClosesWith1007AndIsNotPassedOn) {
    startServer();
    struct Case {
        std::vector<std::pair<WsClient::Opcode, std::string>> frames;  // the last one ends the message
        const char* what;
    };
    const std::vector<Case> cases = {
        {{{WsClient::Text, "\xc3\x28"}}, "one frame"},
        {{{WsClient::Text, "fine "}, {WsClient::Continuation, "\xff"}}, "bad byte in the last fragment"},
        {{{WsClient::Text, "cut \xe2\x82"}}, "message ends inside a character"},
    };
    // One server serves all cases, so its close count grows by one per case, which expectClosed
    // checks with i + 1.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        WsClient client;
        ASSERT_TRUE(connect(client)) << cases[i].what;
        for (std::size_t f = 0; f < cases[i].frames.size(); ++f) {
            // Only the last frame of each case carries the end bit.
            client.sendFrame(cases[i].frames[f].first, f + 1 == cases[i].frames.size(),
                             cases[i].frames[f].second);
        }
        expectClosed(client, kInvalidFramePayloadDataCode, "Invalid frame payload data", i + 1,
                     cases[i].what);
    }
    EXPECT_TRUE(seen(WebSocketMessageType::Message).empty());
}

TEST_F(WebSocketServerTest, SentTextThatIsNotUtf8ClosesWith1007InsteadOfBeingSent) {
    // The answer is invalid UTF-8 sent as text. A close frame goes out in its place, and the
    // callback sees the same close.
    answer = [](WebSocket& socket, const WebSocketMessage&) { socket.send("bad \xff answer", false); };
    startServer();
    WsClient client;
    ASSERT_TRUE(connect(client));
    client.sendText("ask");
    const auto close = client.receive();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->type, Type::Close);
    EXPECT_EQ(close->closeCode, kInvalidFramePayloadDataCode);
    EXPECT_EQ(close->data, "Invalid frame payload data");
    const auto closes = waitFor(WebSocketMessageType::Close);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].message.closeCode, kInvalidFramePayloadDataCode);
}

TEST_F(WebSocketServerTest, AnswersOf32768BytesOrMoreGoOutInSeveralFrames) {
    // Answers each request with as many bytes as the number it names.
    answer = [](WebSocket& socket, const WebSocketMessage& message) {
        socket.send(std::string(std::stoul(message.str), 'x'), false);
    };
    startServer();
    WsClient client;
    ASSERT_TRUE(connect(client));
    // Each frame holds at most 32767 bytes. So 32768 needs 2 frames, 65534 is exactly two full
    // ones, 65535 needs a third, and 100000 needs 4 since three hold only 98301. Even 0 takes one
    // empty frame.
    const std::vector<std::pair<std::size_t, int>> sizesAndFrames = {{0, 1},     {32767, 1}, {32768, 2},
                                                                     {65534, 2}, {65535, 3}, {100000, 4}};
    for (const auto& [size, frames] : sizesAndFrames) {
        client.sendText(std::to_string(size));
        const auto message = client.receive();
        ASSERT_TRUE(message) << size;
        EXPECT_EQ(message->data, std::string(size, 'x')) << size;
        EXPECT_EQ(message->frames, frames) << size;
    }
}

TEST_F(WebSocketServerTest, SeveralThreadsMaySendOnOneSocket) {
    startServer();
    WsClient client;
    ASSERT_TRUE(connect(client));
    ASSERT_EQ(waitFor(WebSocketMessageType::Open).size(), 1u);
    // The pointer recorded at Open; the threads below send through it outside any callback.
    WebSocket* socket = [this] {
        std::lock_guard lock(m_mutex);
        return m_sockets.front();
    }();
    constexpr int kThreads = 4;
    constexpr int kEach = 20;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        // Big enough to take several frames, so interleaved frames would garble the messages.
        senders.emplace_back([socket, t] {
            for (int i = 0; i < kEach; ++i) {
                socket->send(std::string(40000, static_cast<char>('a' + t)), false);
            }
        });
    }
    // Each of the 80 messages takes two frames. Every message must be 40000 copies of one letter,
    // which holds only if each message's frames went out together.
    for (int i = 0; i < kThreads * kEach; ++i) {
        const auto message = client.receive();
        ASSERT_TRUE(message);
        ASSERT_EQ(message->data.size(), 40000u);
        EXPECT_EQ(std::count(message->data.begin(), message->data.end(), message->data[0]), 40000);
    }
    for (auto& sender : senders) {
        sender.join();
    }
}

TEST_F(WebSocketServerTest, AProtocolErrorIsAnsweredWith1002AndTheLinkEndsAtOnceWithoutWaitingForAReply) {
    startServer();
    // Builds a masked frame with any opcode, reserved ones included, by casting the number to the
    // enum.
    const auto frame = [](int opcode, bool fin, const std::string& payload) {
        return WsClient::maskedFrame(static_cast<WsClient::Opcode>(opcode), fin, payload);
    };
    // Sets reserved bits in the first byte of a frame already built and masked.
    const auto reserved = [](std::string frame, unsigned char bits) {
        frame[0] = static_cast<char>(frame[0] | bits);
        return frame;
    };
    const std::string text = frame(WsClient::Text, true, "x");
    // Whatever follows the fault is never read: this ping is not answered and not passed on.
    const std::string ping = frame(WsClient::Ping, true, "after");
    // The exact close frame the server must send in every case.
    const std::string protocolError = std::string("\x88\x10\x03\xea", 4) + "Protocol error";
    struct Case {
        std::string sent;
        std::string answers;  // what the server sends before its close frame
        bool replies;         // the client answers the close frame, as a well-behaved client does
        const char* what;
    };
    // Most cases follow the bad frame with a ping, which must go unanswered. `answers` holds only
    // what the server sends for frames before the bad one, such as the echo of ok or the pong to
    // mid.
    const std::vector<Case> cases = {
        {reserved(text, 0x40) + ping, "", false, "first reserved bit"},
        {reserved(text, 0x20) + ping, "", false, "second reserved bit"},
        {reserved(text, 0x10) + ping, "", false, "third reserved bit"},
        {reserved(frame(WsClient::Ping, true, "p"), 0x70) + ping, "", false, "all reserved bits on a ping"},
        {frame(WsClient::Text, true, "ok") + reserved(text, 0x20) + ping, "\x81\x02ok", false,
         "reserved bit after a message that is answered first"},
        {frame(0x3, true, "x") + ping, "", false, "reserved data opcode"},
        {frame(0x7, true, "") + ping, "", false, "last reserved data opcode"},
        {frame(0xB, true, "x") + ping, "", false, "reserved control opcode"},
        {frame(0xF, true, "") + ping, "", false, "last reserved control opcode"},
        {frame(WsClient::Ping, true, std::string(126, 'p')) + ping, "", false, "ping of 126 bytes"},
        {frame(WsClient::Close, true, "\x03\xe8" + std::string(124, 'r')), "", false, "close of 126 bytes"},
        {frame(WsClient::Ping, false, "p") + ping, "", false, "fragmented ping"},
        {frame(WsClient::Pong, false, "p") + ping, "", false, "fragmented pong"},
        {frame(WsClient::Close, false, "\x03\xe8"), "", false, "fragmented close"},
        {frame(WsClient::Continuation, true, "x") + ping, "", false, "continuation without a message"},
        {frame(WsClient::Continuation, false, "x") + ping, "", false,
         "unfinished continuation without a message"},
        {frame(WsClient::Text, false, "a") + frame(WsClient::Text, true, "b") + ping, "", false,
         "new text inside a fragmented message"},
        {frame(WsClient::Text, false, "a") + frame(WsClient::Ping, true, "mid") +
             frame(WsClient::Binary, true, "b") + ping,
         "\x8a\x03mid", false, "new binary inside a fragmented message, after a ping that is answered"},
        {"\x81\x01x" + ping, "", false, "unmasked frame"},
        {frame(WsClient::Close, true, "\x03"), "", false, "close payload of one byte"},
        {frame(WsClient::Close, true, "\x03\xed"), "", false, "close status 1005, which may not be sent"},
        {frame(WsClient::Close, true, "\x03\xe7r"), "", false, "close status 999"},
        {reserved(text, 0x40) + frame(WsClient::Binary, true, std::string(1024 * 1024, 'b')), "", false,
         "reserved bit, followed by more than the server reads at once"},
        {reserved(text, 0x40) + ping, "", true, "reserved bit, the client answering the close"},
        {frame(0xB, true, "x"), "", true, "reserved control opcode, the client answering the close"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        {
            RawClient client(m_server->getPort());
            ASSERT_TRUE(client.upgrade()) << c.what;
            // Timed before the bad bytes are sent, so the limit below bounds the whole wait from
            // then.
            const auto sent = Clock::now();
            // What the client still sends after the fault is taken in without a reset of the link.
            EXPECT_TRUE(client.send(c.sent)) << c.what;
            std::string expected = c.answers + protocolError;
            // A replying client first reads the server's frames, then sends a close of its own.
            // After that the server must send nothing more before it ends the link.
            if (c.replies) {
                EXPECT_EQ(client.read(expected.size()), expected) << c.what;
                EXPECT_TRUE(client.send(frame(WsClient::Close, true, "\x03\xea"))) << c.what;
                expected.clear();
            }
            const auto ending = client.readToEnd();
            ASSERT_TRUE(ending) << c.what;
            EXPECT_EQ(ending->received, expected) << c.what;
            // The server ends its side in order, after its close frame, and does not reset the link.
            EXPECT_EQ(ending->how, boost::asio::error::eof) << c.what << ": " << ending->how.message();
            // A server that waited for the reply would end the link only when its close timeout ran
            // out, which starts once the fault has arrived.
            EXPECT_LT(ending->at - sent, Connection::kCloseTimeout) << c.what;
        }
        // Each case ends one connection, so after case i the total of closes is i + 1.
        const auto closes = waitFor(WebSocketMessageType::Close, i + 1);
        ASSERT_EQ(closes.size(), i + 1) << c.what;
        EXPECT_EQ(closes.back().message.closeCode, kProtocolErrorCode) << c.what;
        EXPECT_EQ(closes.back().message.closeReason, "Protocol error") << c.what;
    }
    // Across all cases, only the ping and the message sent before a bad frame reached the
    // callback, and no case was reported as an Error.
    const auto pings = seen(WebSocketMessageType::Ping);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].message.str, "mid");
    const auto messages = seen(WebSocketMessageType::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message.str, "ok");
    EXPECT_TRUE(seen(WebSocketMessageType::Error).empty());
}

TEST_F(WebSocketServerTest, TextIsCheckedAsItsFragmentsArriveAndRefusedAtTheFirstBadOne) {
    startServer();
    WsClient client;
    ASSERT_TRUE(connect(client));
    // The first frame is complete and valid; the second brings a bad byte while the message is
    // still open.
    client.sendFrame(WsClient::Text, false, "fine ");
    client.sendFrame(WsClient::Continuation, false, "\xff");
    // The message is never finished: the close comes for the fragment alone.
    const auto close = client.receive();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->type, Type::Close);
    EXPECT_EQ(close->closeCode, kInvalidFramePayloadDataCode);
    const auto fragments = seen(WebSocketMessageType::Fragment);
    ASSERT_EQ(fragments.size(), 1u);
    // Only the valid first fragment was reported; the bad one ended the connection instead.
    EXPECT_EQ(fragments[0].message.str, "fine ");
}

TEST_F(WebSocketServerTest, TextIsCheckedAsItsFrameArrivesAndRefusedBeforeTheRestOfTheFrameComes) {
    startServer();
    // The bytes that would follow the bad ones. They are never sent, so the server must refuse on
    // what it already has.
    const std::string rest(1000, 'r');
    struct Case {
        // Written one after the other; the rest of the last frame never follows.
        std::vector<std::string> pieces;
        const char* what;
    };
    // The first `sent` bytes of a whole frame, so the header announces a payload that never fully
    // comes.
    const auto head = [](WsClient::Opcode opcode, const std::string& payload, std::size_t sent) {
        return WsClient::maskedFrame(opcode, true, payload).substr(0, sent);
    };
    // The first 15 payload bytes end in the faulty form, and 8 + 15 sends the header and exactly
    // those bytes.
    const std::string badInMiddle = "\xce\xba\xe1\xbd\xb9\xcf\x83\xce\xbc\xce\xb5\xf4\x90\x80\x80" + rest;
    // 8 + 6 ends right after \xe2, which begins a three-byte form. The next piece adds only the
    // following byte, and that byte breaks the form.
    const std::string badAfterSplit = "okay \xe2\x28" + rest;
    const std::string badInContinuation = "more \xff" + rest;
    const std::vector<Case> cases = {
        // The header of a frame of more than 125 bytes takes 8 bytes.
        {{head(WsClient::Text, badInMiddle, 8 + 15)}, "a code point above U+10FFFF in the middle of a frame"},
        {{head(WsClient::Text, badAfterSplit, 8 + 6),
          head(WsClient::Text, badAfterSplit, 8 + 7).substr(8 + 6)},
         "a character begun in one piece and broken in the next"},
        {{WsClient::maskedFrame(WsClient::Text, false, "fine "),
          head(WsClient::Continuation, badInContinuation, 8 + 6)},
         "a bad byte early in a continuation frame"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        WsClient client;
        ASSERT_TRUE(connect(client)) << cases[i].what;
        for (const auto& piece : cases[i].pieces) {
            client.sendRaw(piece);
        }
        expectClosed(client, kInvalidFramePayloadDataCode, "Invalid frame payload data", i + 1,
                     cases[i].what);
    }
    EXPECT_TRUE(seen(WebSocketMessageType::Message).empty());
}

TEST_F(WebSocketServerTest, ATextFrameWrittenInPiecesIsDeliveredWhole) {
    startServer();
    WsClient client;
    ASSERT_TRUE(connect(client));
    // 316 bytes of text, so the frame is an 8-byte header plus 316 bytes, 324 in all. The cuts at
    // 3 and 6 fall inside the header.
    const std::string text = "h\xc3\xa9llo " + std::string(300, 'w') + " \xe2\x82\xac \xf0\x9f\x98\x80";
    const std::string frame = WsClient::maskedFrame(WsClient::Text, true, text);
    const auto ends = loopbackEndsOf(m_server->getPort());
    ASSERT_TRUE(ends);
    // Pieces of uneven sizes that split the header, characters and the mask's cycle; each is read by
    // the server before the next is written, so that the link never joins two of them.
    std::size_t from = 0;
    for (const std::size_t to : std::vector<std::size_t>{3, 6, 9, 10, 13, 150, 317, 318, 319, frame.size()}) {
        client.sendRaw(frame.substr(from, to - from));
        ASSERT_TRUE(waitUntilReadByServer(*ends, kPatience)) << to;
        from = to;
    }
    const auto echo = client.receive();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->data, text);
}

TEST_F(WebSocketServerTest, AMessageOfMoreThan16MiBIsRefusedWith1009BeforeItHasArrived) {
    answer = [](WebSocket& socket, const WebSocketMessage& message) {
        // Answers with the size of what arrived, so the final case can show that a message of
        // exactly the limit came whole.
        socket.send(std::to_string(message.str.size()), false);
    };
    startServer();
    constexpr std::uint64_t kLimit = 16 * 1024 * 1024;
    struct Case {
        std::string sent;  // the announced payload never follows
        const char* what;
    };
    // Only headers and a few payload bytes are sent, so the refusal must rest on the announced
    // length alone. In the last case the three bytes after the first header are its whole payload,
    // and 3 + (kLimit - 2) is one byte over.
    const std::vector<Case> cases = {
        {WsClient::frameHeader(WsClient::Text, true, kLimit + 1) + "abc", "one text frame"},
        {WsClient::frameHeader(WsClient::Binary, true, kLimit + 1), "one binary frame"},
        {WsClient::frameHeader(WsClient::Text, true, std::uint64_t{1} << 62), "a length far beyond"},
        {WsClient::frameHeader(WsClient::Text, false, 3) + "\x56\x99\x42" +
             WsClient::frameHeader(WsClient::Continuation, true, kLimit - 2),
         "fragments that add up to one byte too many"},
    };
    for (const auto& c : cases) {
        WsClient client;
        ASSERT_TRUE(connect(client)) << c.what;
        client.sendRaw(c.sent);
        const auto close = client.receive();
        ASSERT_TRUE(close) << c.what;
        EXPECT_EQ(close->type, Type::Close) << c.what;
        EXPECT_EQ(close->closeCode, kMessageTooBigCode) << c.what;
        EXPECT_EQ(close->data, "Message too big") << c.what;
    }
    EXPECT_TRUE(seen(WebSocketMessageType::Message).empty());

    WsClient client;
    ASSERT_TRUE(connect(client));
    // A message of exactly kLimit, sent in two halves, is still accepted.
    client.sendFrame(WsClient::Text, false, std::string(kLimit / 2, 'a'));
    client.sendFrame(WsClient::Continuation, true, std::string(kLimit / 2, 'b'));
    const auto answer = client.receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->data, std::to_string(kLimit));
}

TEST_F(WebSocketServerTest, ACloseFrameIsAnsweredWithItsStatusOnlyWhenThatMayBeSentAndItsReasonIsUtf8) {
    startServer();
    // The status, high byte first, followed by the reason.
    const auto payload = [](std::uint16_t code, const std::string& reason) {
        return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)} + reason;
    };
    struct Case {
        std::string payload;
        // The server's close frame, which the Close message reports too.
        std::uint16_t code;
        std::string reason;
    };
    // An empty payload is answered with no status and reported as kNoStatusCode. A one-byte
    // payload, a reason that is not UTF-8, and a reason cut inside a character are each refused.
    std::vector<Case> cases = {
        {"", kNoStatusCode, ""},
        {"\x03", kProtocolErrorCode, "Protocol error"},
        {payload(1000, "bye \xff"), kInvalidFramePayloadDataCode, "Invalid frame payload data"},
        {payload(4000, "\xc3"), kInvalidFramePayloadDataCode, "Invalid frame payload data"},
    };
    // Statuses the server refuses with a protocol error.
    for (const std::uint16_t code : {0, 999, 1004, 1005, 1006, 1015, 1016, 1100, 2000, 2999, 5000, 65535}) {
        cases.push_back({payload(code, "r"), kProtocolErrorCode, "Protocol error"});
    }
    // Statuses echoed back with their reason, which includes a two-byte character.
    for (const std::uint16_t code :
         {1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 3000, 4999}) {
        cases.push_back({payload(code, "r\xc3\xa9"), code, "r\xc3\xa9"});
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        WsClient client;
        ASSERT_TRUE(connect(client)) << i;
        client.sendFrame(WsClient::Close, true, c.payload);
        expectClosed(client, c.code, c.reason, i + 1, std::to_string(i));
    }
}

TEST_F(WebSocketServerTest, AClientThatNeverReadsHoldsUpNobodyAndIsCutOffOnceItsAnswersPassTheBound) {
    answerBigUnderOneLock();
    startServer();
    WsClient silent;
    ASSERT_TRUE(connect(silent));
    WsClient reader;
    ASSERT_TRUE(connect(reader));
    // More answers than the socket buffers hold, fewer than the bound.
    for (int i = 0; i < 6; ++i) {
        silent.sendText("big");
    }
    // Six answers of kBigAnswer leave 12 MiB waiting, under the 16 MiB bound in the error below.
    // Waiting for all six ensures they were handled before the other client asks.
    ASSERT_EQ(waitFor(WebSocketMessageType::Message, 6).size(), 6u);
    // The reader's answer takes the same m_routing lock, so this echo shows that no answer for the
    // silent client is stuck holding it.
    reader.sendText("still served");
    const auto echo = reader.receive();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->data, "still served");

    // The cut-off is also logged on stderr, which is captured here to check the line.
    testing::internal::CaptureStderr();
    // Once cut off, the silent client's writes fail.
    for (int i = 0; i < 64 && seen(WebSocketMessageType::Close).empty(); ++i) {
        try {
            silent.sendText("big");
        } catch (const std::runtime_error&) {
            break;
        }
    }
    const auto closes = waitFor(WebSocketMessageType::Close);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(closes.size(), 1u);
    // Id 0 is the silent client, which connected first.
    EXPECT_EQ(closes[0].id, "0");
    EXPECT_EQ(closes[0].message.closeCode, kAbnormalClosureCode);
    const auto failures = seen(WebSocketMessageType::Error);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].message.errorReason, "more than 16 MiB wait to be sent");
    EXPECT_NE(errors.find("WebSocket connection 0 (127.0.0.1) cut off: more than 16 MiB wait to be sent\n"),
              std::string::npos)
        << errors;

    // The cut-off leaves the other connection served.
    reader.sendText("after");
    const auto after = reader.receive();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->data, "after");
}

TEST_F(WebSocketServerTest, StopReturnsWhileAClientNeverReadsItsAnswers) {
    answerBigUnderOneLock();
    startServer();
    WsClient silent;
    ASSERT_TRUE(connect(silent));
    for (int i = 0; i < 6; ++i) {
        silent.sendText("big");
    }
    ASSERT_EQ(waitFor(WebSocketMessageType::Message, 6).size(), 6u);

    // stop runs on another thread so that a stop which never returns fails the wait instead of
    // hanging the run.
    auto stopping = std::async(std::launch::async, [this] { m_server->stop(); });
    ASSERT_EQ(stopping.wait_for(kPatience), std::future_status::ready);
    const auto closes = seen(WebSocketMessageType::Close);
    ASSERT_EQ(closes.size(), 1u);
    // The silent client's close is reported as a normal closure, though that client never read it.
    EXPECT_EQ(closes[0].message.closeCode, kNormalClosureCode);
}

TEST_F(WebSocketServerTest, RefusesTheClientBeyondTheMostConnectionsWhileTheOthersWork) {
    startServer();
    std::vector<std::unique_ptr<WsClient>> clients;
    // Fills every allowed connection slot.
    for (std::size_t i = 0; i < WebSocketServer::kDefaultMaxConnections; ++i) {
        clients.push_back(std::make_unique<WsClient>());
        ASSERT_TRUE(connect(*clients.back())) << i;
    }
    testing::internal::CaptureStderr();
    WsClient extra;
    const bool extraConnected = connect(extra);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(extraConnected);
    // The refusal is logged on stderr together with the client's address.
    EXPECT_NE(errors.find("refused 127.0.0.1"), std::string::npos) << errors;

    for (auto& client : clients) {
        client->sendText("still here");
        const auto echo = client->receive();
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->data, "still here");
    }
    EXPECT_EQ(seen(WebSocketMessageType::Open).size(), WebSocketServer::kDefaultMaxConnections);
}

TEST_F(WebSocketServerTest, FailedHandshakesNeverReachTheCallbackAndAnOpenClientOutlivesTheTimeout) {
    // A one-second handshake time-out. The first two cases never finish a request, and exchangeRaw
    // needs the server to end them within kPatience.
    startServer(1);
    WsClient open;
    ASSERT_TRUE(connect(open));

    // A valid upgrade request without its version line and closing blank line; each case completes
    // it or not.
    const std::string upgrade =
        "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    struct Case {
        std::string sent;
        std::string answerStart;  // what the server sends before it ends the connection
        const char* what;
    };
    const std::vector<Case> cases = {
        {"", "", "sends nothing"},
        {"GET / HTTP/1.1\r\nHost: x\r\n", "", "half a request"},
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400", "no upgrade"},
        {upgrade + "Sec-WebSocket-Version: 8\r\n\r\n", "HTTP/1.1 426", "unsupported version"},
    };
    for (const auto& c : cases) {
        const auto answer = exchangeRaw(m_server->getPort(), c.sent);
        ASSERT_TRUE(answer) << c.what;
        // An empty answerStart checks only that the server ended the link.
        EXPECT_EQ(answer->substr(0, c.answerStart.size()), c.answerStart) << c.what;
    }

    // The connection opened before the cases is still served after all the failed handshakes have
    // ended.
    open.sendText("after the time-out");
    const auto echo = open.receive();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->data, "after the time-out");
    EXPECT_EQ(seen(WebSocketMessageType::Open).size(), 1u);
}

TEST_F(WebSocketServerTest, StopClosesEveryClientWithNormalClosure) {
    startServer();
    std::vector<std::unique_ptr<WsClient>> clients(3);
    for (auto& client : clients) {
        client = std::make_unique<WsClient>();
        ASSERT_TRUE(connect(*client));
    }
    ASSERT_EQ(waitFor(WebSocketMessageType::Open, clients.size()).size(), clients.size());

    // stop runs on its own thread while this one receives the closes; each receive answers its
    // close with the same status.
    std::thread stopper([this] { m_server->stop(); });
    for (auto& client : clients) {
        const auto close = client->receive();
        ASSERT_TRUE(close);
        EXPECT_EQ(close->type, Type::Close);
        EXPECT_EQ(close->closeCode, kNormalClosureCode);
        EXPECT_EQ(close->data, "Normal closure");
    }
    stopper.join();
    m_server->wait();

    const auto closes = seen(WebSocketMessageType::Close);
    ASSERT_EQ(closes.size(), clients.size());
    for (const auto& close : closes) {
        EXPECT_EQ(close.message.closeCode, kNormalClosureCode);
        EXPECT_EQ(close.message.closeReason, "Normal closure");
    }
    WsClient late;
    // After stop nothing listens, so a new connection fails.
    EXPECT_FALSE(connect(late));
}

TEST_F(WebSocketServerTest, StopCutsOffAClientThatNeverAnswersTheClose) {
    startServer();
    WsClient client;
    ASSERT_TRUE(connect(client));
    ASSERT_EQ(waitFor(WebSocketMessageType::Open).size(), 1u);
    // The client never calls receive, so the server's close is never answered. Even so, stop
    // returns here on the test thread.
    m_server->stop();
    const auto closes = seen(WebSocketMessageType::Close);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].message.closeCode, kNormalClosureCode);
}

TEST(WebSocketServerListenTest, FailureNamesTheStepTheAddressAndTheSystemError) {
    // Port 0 gives a free port, which this server then holds. The arguments follow the order used
    // in startServer.
    WebSocketServer holder(0, "127.0.0.1", 5, 128, 3, AF_INET, -1);
    ASSERT_TRUE(holder.listen().first);
    const int usedPort = holder.getPort();

    struct Case {
        std::string host;
        int port;
        std::string reason;
    };
    // Binding the port that holder holds fails at bind. localhost is a name rather than a numeric
    // address, so the inet_pton step refuses it.
    const std::vector<Case> cases = {
        {"127.0.0.1", usedPort,
         "SocketServer::listen() error calling bind on 127.0.0.1:" + std::to_string(usedPort) +
             " : Address already in use"},
        {"localhost", 9054,
         "SocketServer::listen() error calling inet_pton on localhost:9054 : Invalid argument"},
    };
    for (const auto& c : cases) {
        WebSocketServer server(c.port, c.host, 5, 128, 3, AF_INET, -1);
        const auto [listening, reason] = server.listen();
        EXPECT_FALSE(listening) << c.host;
        EXPECT_EQ(reason, c.reason);
        // getHost returns the configured host even after listen has failed.
        EXPECT_EQ(server.getHost(), c.host);
    }
}

}  // namespace
}  // namespace ws
