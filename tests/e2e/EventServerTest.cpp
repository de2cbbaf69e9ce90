/*
 * End-to-end checks of the service's WebSocket event server through real client connections. Each
 * test starts the service with two allowed origins and connects one client, then opens more
 * clients as needed. Many checks send some input and then a probe event that no function serves.
 * The probe's answer arriving next shows that nothing before it was answered. Waiting for the
 * probe's "Event type" line shows whether an earlier line would already have been printed. Other
 * checks read standard output and standard error for connection, origin, parse and cut-off lines.
 */
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Envelope.hpp"
#include "e2e/ServiceFixture.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {
namespace {

using nlohmann::json;

// The one tool origin the service is told to allow.
constexpr const char* kListedOrigin = "https://tool.example:8443";

class EventServerTest : public ServiceFixture {
protected:
    void SetUp() override {
        // The allowed-origins setting holds two origins separated by a comma and a space; the
        // tests try only the second one.
        startReady({{"RVQ_ALLOWED_ORIGINS", std::string("https://bench.example, ") + kListedOrigin}});
        ASSERT_TRUE(client.connect("127.0.0.1", port));
    }

    json receiveJson(WsClient& from) {
        const auto message = from.receive();
        // Anything other than a text message, or no message at all, records a failure and returns
        // a null json, so later field checks fail instead of throwing.
        if (!message || message->type != WsClient::Message::Type::Text) {
            ADD_FAILURE() << "no text message";
            return {};
        }
        return json::parse(message->data);
    }
    json receiveJson() { return receiveJson(client); }

    // An event that no function serves: its failure feedback proves that the messages before it
    // got no answer.
    void expectNextAnswerIsTheProbe(WsClient& from) {
        from.sendText(envelope({eventJson("probe", "probe-id")}));
        // The id is compared, so an answer left over from an earlier message would show here as a
        // wrong id.
        EXPECT_EQ(receiveJson(from)["eventId"], "probe-id");
    }
    void expectNextAnswerIsTheProbe() { expectNextAnswerIsTheProbe(client); }

    // Waits until standard output holds text count times.
    bool waitForOutput(const std::string& text, std::size_t count, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::string out = service.standardOutput();
            std::size_t found = 0;
            // Each search starts one character after the last match, so overlapping matches count:
            // "aa" in "aaa" counts 2.
            for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
                ++found;
            }
            // Uses at least count, so more matches than asked for still pass.
            if (found >= count) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // Standard output is read in full again on each 20 ms pass, so the count always covers
            // all of it.
            std::this_thread::sleep_for(20ms);
        }
    }

    WsClient client;
};

TEST_F(EventServerTest, OpeningAndClosingPrintTheClientAndTheCount) {
    // A connection's lines are printed by its own thread once the handshake is done, so the second
    // client waits for the first one's.
    ASSERT_TRUE(service.waitForLine("New client connected. Total clients: 1\n", 30s));
    WsClient second;
    ASSERT_TRUE(second.connect("127.0.0.1", port, "/config/tool?x=1", {{"X-Tool", "rvq"}}));
    ASSERT_TRUE(service.waitForLine("New client connected. Total clients: 2\n", 30s));
    // The first client's block shows the order of its lines: remote ip, the count, then id 0, Uri
    // and the header list. The second client gets id 1.
    const std::string out = service.standardOutput();
    EXPECT_NE(
        out.find("Remote ip: 127.0.0.1\nNew client connected. Total clients: 1\nid: 0\nUri: /\nHeaders:\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("id: 1\nUri: /config/tool?x=1\nHeaders:\n"), std::string::npos);
    // Each request header is printed on its own line, indented with a tab.
    EXPECT_NE(out.find("\tX-Tool: rvq\n"), std::string::npos);
    // Waiting after each close keeps the two closes apart, so the count falls 2 to 1 to 0.
    second.close();
    ASSERT_TRUE(service.waitForLine("Client disconnected. Total clients: 1\n", 30s));
    client.close();
    ASSERT_TRUE(service.waitForLine("Client disconnected. Total clients: 0\n", 30s));
}

TEST_F(EventServerTest, HandshakesWithoutOriginFromThisMachineFromDiskOrFromAListedOriginAreServed) {
    // The allowed cases are no origin at all, this machine by name, IPv4 or IPv6 address with any
    // scheme and port, a file origin, and the listed origin.
    const std::vector<WsClient::Headers> accepted = {
        {},
        {{"Origin", "http://localhost:8080"}},
        {{"Origin", "https://127.0.0.1"}},
        {{"Origin", "http://[::1]:9054"}},
        {{"Origin", "file://"}},
        {{"Origin", kListedOrigin}},
    };
    for (const auto& headers : accepted) {
        const std::string what = headers.empty() ? "no origin" : headers.front().second;
        WsClient tool;
        // The origin value is used to name the case in failure messages. The probe shows each
        // connection is actually served, not just opened.
        ASSERT_TRUE(tool.connect("127.0.0.1", port, "/", headers)) << what;
        expectNextAnswerIsTheProbe(tool);
    }
}

TEST_F(EventServerTest, OtherOriginsAreRefusedWith403AndNamedOnStandardErrorWithoutOpeningAConnection) {
    // Waiting for the fixture client to be counted gives it connection 0, so the refused
    // handshakes take numbers 1, 2 and so on, as the expected lines require.
    ASSERT_TRUE(service.waitForLine("New client connected. Total clients: 1\n", 30s));
    struct Case {
        std::string origin;
        std::string shown;  // as the line on standard error quotes it
    };
    // Names that only start with a local or listed origin are refused. The shown text is quoted, a
    // tab becomes \x09, and a quote gets a backslash. A 5000-character origin is cut to its first
    // 256 characters, followed by "...".
    const std::vector<Case> cases = {
        {"null", R"("null")"},
        {"https://attacker.example", R"("https://attacker.example")"},
        {"http://localhost.attacker.example", R"("http://localhost.attacker.example")"},
        {"http://127.0.0.1.attacker.example:9054", R"("http://127.0.0.1.attacker.example:9054")"},
        {std::string(kListedOrigin) + ".attacker.example", R"("https://tool.example:8443.attacker.example")"},
        {"https://tool\t.\xe2\x80\x8b\"example", R"("https://tool\x09.\xe2\x80\x8b\"example")"},
        {std::string(5000, 'a'), '"' + std::string(256, 'a') + "\"..."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        WsClient refused;
        EXPECT_FALSE(refused.connect("127.0.0.1", port, "/", {{"Origin", cases[i].origin}}))
            << cases[i].shown;
        EXPECT_EQ(refused.responseStatus(), 403) << cases[i].shown;
        // i + 1 is the connection number: the seventh case is connection 7.
        EXPECT_TRUE(service.waitForLine("WebSocket handshake with 127.0.0.1 (connection " +
                                            std::to_string(i + 1) + ") failed: origin " + cases[i].shown +
                                            " is not allowed\n",
                                        30s))
            << cases[i].shown;
    }
    // Neither the client already connected nor the count noticed them.
    expectNextAnswerIsTheProbe();
    WsClient next;
    ASSERT_TRUE(next.connect("127.0.0.1", port));
    ASSERT_TRUE(service.waitForLine("New client connected. Total clients: 2\n", 30s));
    // Two "Remote ip: " lines means the refused handshakes printed none.
    EXPECT_EQ(countOf("Remote ip: ", service.standardOutput()), 2);
}

TEST_F(EventServerTest, UnreadableEnvelopesAreReportedOnStandardErrorOnly) {
    const std::string valid = envelope({eventJson("probe", "x")});
    const std::string loneSurrogate = envelope({eventJson("probe", R"(\uDC00)")});
    // One 0x1a control byte sits between 40 characters on each side. The expected offset is that
    // byte's position.
    const std::string longControl =
        envelope({eventJson("probe", std::string(40, 'c') + "\x1a" + std::string(40, 'c'))});
    // Offsets count bytes: three spaces end at 3, and in {"a":1} {"b":2} the second root starts at
    // 8, after seven characters and a space. Header ids of 1.0, -1, 4294967296 (one past the
    // uint32 maximum) and "1" are all refused.
    const std::pair<std::string, std::string> cases[] = {
        // Nesting of any depth is read without recursion, so it cannot exhaust the stack.
        {std::string(1000000, '['), "JSON parse error: 'Invalid value.' (offset: 1000000)"},
        // A lone surrogate would decode to bytes that no answer may carry.
        {loneSurrogate, "JSON parse error: 'The surrogate pair in string is invalid.' (offset: " +
                            std::to_string(loneSurrogate.find('\\')) + ")"},
        // A control character would be echoed unescaped, however long the string around it.
        {longControl, "JSON parse error: 'Invalid encoding in string.' (offset: " +
                          std::to_string(longControl.find('\x1a')) + ")"},
        {"", "JSON parse error: 'The document is empty.' (offset: 0)"},
        {"   ", "JSON parse error: 'The document is empty.' (offset: 3)"},
        {R"({"a":1} {"b":2})",
         "JSON parse error: 'The document root must not be followed by other values.' (offset: 8)"},
        {"{}", R"(error reading field "headerId": mandatory field doesn't exist)"},
        {"[]",
         R"(error reading field "headerId": unable to extract field "headerId": parent json type must be object)"},
        {R"({"headerId":1.0,"timestamp":"t","version":"v","events":[]})",
         R"(error reading field "headerId": value is not std::uint32_t)"},
        {R"({"headerId":-1,"timestamp":"t","version":"v","events":[]})",
         R"(error reading field "headerId": value is not std::uint32_t)"},
        {R"({"headerId":4294967296,"timestamp":"t","version":"v","events":[]})",
         R"(error reading field "headerId": value is not std::uint32_t)"},
        {R"({"headerId":"1","timestamp":"t","version":"v","events":[]})",
         R"(error reading field "headerId": value is not std::uint32_t)"},
        {R"({"headerId":1,"timestamp":"t","version":"v","events":[{"eventType":"probe","eventId":"1","eventParameters":null}]})",
         R"(error reading field "events": error reading field "eventParameters": non nullable field is null)"},
        {R"({"headerId":1,"timestamp":"t","version":"v","events":["probe"]})",
         R"(error reading field "events": error reading field "eventType": unable to extract field "eventType": parent json type must be object)"},
        {R"({"headerId":1,"timestamp":"t","version":"v","events":[{"eventType":"probe","eventId":"1","eventParameters":[{"key":"k"}]}]})",
         R"(error reading field "events": error reading field "eventParameters": error reading field "value": mandatory field doesn't exist)"},
    };
    // Each bad text is sent raw, and the probe answering next shows it got no answer. Only the
    // first 100 characters appear in failure messages, keeping the million-bracket case short.
    for (const auto& [text, error] : cases) {
        client.sendText(text);
        expectNextAnswerIsTheProbe();
        EXPECT_NE(service.standardError().find(error + "\n"), std::string::npos) << text.substr(0, 100);
    }
}

TEST_F(EventServerTest, EnvelopeFormsThatAreRead) {
    // A UTF-8 byte order mark before the envelope is accepted.
    client.sendText("\xEF\xBB\xBF" + envelope({eventJson("probe", "bom")}));
    EXPECT_EQ(receiveJson()["eventId"], "bom");

    // Unknown fields are ignored, and header id 4294967295, the uint32 maximum, is accepted.
    client.sendText(R"({"extra":[1],"headerId":4294967295,"timestamp":"t","version":"v","events":[)"
                    R"({"eventType":"probe","eventId":"ab\u0000cd","more":true,"eventParameters":[]}]})");
    const auto answer = receiveJson();
    EXPECT_EQ(answer["eventId"], std::string("ab\0cd", 5));
    EXPECT_EQ(answer["eventType"], "probe");

    // An envelope with no events gets no answer, so the probe's answer comes next.
    client.sendText(envelope({}));
    expectNextAnswerIsTheProbe();
}

// The first event's type is unknown, so the event after it and the one after that are never
// handled.
TEST_F(EventServerTest, AFailedEventEndsItsEnvelope) {
    client.sendText(envelope({eventJson("first", "1"), eventJson("devices.getConfiguration", "2"),
                              eventJson("never.handled", "3")}));
    const auto first = receiveJson();
    EXPECT_EQ(first["message"], "Unknown event type : first");
    // A failure answer carries progress 0 and error 1.
    EXPECT_EQ(first["progress"], 0.0);
    EXPECT_EQ(first["error"], 1);
    expectNextAnswerIsTheProbe();
    // Lines come out in order, so one printed before the probe's would be there by now.
    ASSERT_TRUE(service.waitForLine("Event type : probe\n", 30s));
    // Stops at the first failure, so no line appears for the second event.
    EXPECT_EQ(service.standardOutput().find("Event type : devices.getConfiguration"), std::string::npos);
    EXPECT_NE(service.standardError().find("Unknown event type : first\n"), std::string::npos);
}

TEST_F(EventServerTest, AnEventTypeHoldingUPlus0000IsAnUnknownOne) {
    client.sendText(envelope({R"({"eventType":"canopen.getValue\u0000x","eventId":"nul",)"
                              R"("eventParameters":[{"key":"address","value":"0x10180120"}]})"}));
    const auto answer = receiveJson();
    // 18 bytes: the 16 characters of canopen.getValue, the NUL and x. Comparing the full type
    // means it does not match canopen.getValue.
    const std::string type("canopen.getValue\0x", 18);
    EXPECT_EQ(answer["eventType"], type);
    EXPECT_EQ(answer["message"], "Unknown event type : " + type);
    EXPECT_EQ(answer["error"], 1);
    expectNextAnswerIsTheProbe();
    // Lines come out in order, so a read's line printed before the probe's would be there by now.
    ASSERT_TRUE(service.waitForLine("Event type : probe\n", 30s));
    EXPECT_EQ(service.standardOutput().find("GetValue : "), std::string::npos) << "not served";
}

TEST_F(EventServerTest, HeaderIdsStartAtZeroAndRise) {
    // The request's header id is always 1, but answers are numbered 0, 1 and so on across
    // envelopes.
    client.sendText(envelope({eventJson("a", "1")}));
    EXPECT_EQ(receiveJson()["headerId"], 0);
    client.sendText(envelope({eventJson("b", "2")}));
    EXPECT_EQ(receiveJson()["headerId"], 1);
}

TEST_F(EventServerTest, BinaryMessagesAreIgnoredAndPingsAnswered) {
    // A binary message gets neither an answer nor an event line.
    client.sendBinary(envelope({eventJson("binary", "b")}));
    // The pong echoes the ping's payload and arrives before the probe's answer.
    client.ping("are you there");
    const auto pong = client.receive();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->type, WsClient::Message::Type::Pong);
    EXPECT_EQ(pong->data, "are you there");
    expectNextAnswerIsTheProbe();
    // Lines come out in order, so one printed before the probe's would be there by now.
    ASSERT_TRUE(service.waitForLine("Event type : probe\n", 30s));
    EXPECT_EQ(service.standardOutput().find("Event type : binary"), std::string::npos);
}

TEST_F(EventServerTest, InvalidUtf8ClosesTheConnectionWith1007) {
    // The type's bytes are not valid UTF-8, so the text frame is refused and the connection is
    // closed.
    client.sendText(envelope({eventJson("bad\xC3\x28", "1")}));
    const auto close = client.receive();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->type, WsClient::Message::Type::Close);
    EXPECT_EQ(close->closeCode, 1007);
    EXPECT_EQ(close->data, "Invalid frame payload data");
    // The count drops to 0, so the service itself ended the connection.
    ASSERT_TRUE(service.waitForLine("Client disconnected. Total clients: 0", 30s));
}

TEST_F(EventServerTest, The129thClientIsRefusedWhileTheOthersKeepWorking) {
    std::vector<std::unique_ptr<WsClient>> others;
    // The fixture client plus 127 more gives 128 clients.
    for (int i = 1; i < 128; ++i) {
        others.push_back(std::make_unique<WsClient>());
        ASSERT_TRUE(others.back()->connect("127.0.0.1", port)) << i;
    }
    ASSERT_TRUE(service.waitForLine("Total clients: 128\n", 30s));
    WsClient refused;
    // The 129th connection fails within 3 s, while both the first and the last accepted clients
    // are still served.
    EXPECT_FALSE(refused.connect("127.0.0.1", port, "/", {}, 3s));
    expectNextAnswerIsTheProbe();
    expectNextAnswerIsTheProbe(*others.back());
}

TEST_F(EventServerTest, EventsOfTwoClientsAreHandledOneAtATime) {
    WsClient second;
    ASSERT_TRUE(second.connect("127.0.0.1", port));
    std::vector<std::string> events;
    // Both clients send the same 20 events at the same time.
    for (int i = 0; i < 20; ++i) {
        events.push_back(
            eventJson("canopen.getValue", std::to_string(i), Parameters{{"address", "0x10180120"}}));
    }
    std::set<std::uint32_t> headerIds;
    auto collect = [&](WsClient& from, std::set<std::uint32_t>& into) {
        from.sendText(envelope(events));
        for (int i = 0; i < 20; ++i) {
            const auto answer = receiveJson(from);
            // Each answer's id must match its index, so each client's answers come in its own
            // order.
            EXPECT_EQ(answer["eventId"], std::to_string(i));
            into.insert(answer["headerId"].get<std::uint32_t>());
        }
    };
    std::set<std::uint32_t> firstIds;
    std::set<std::uint32_t> secondIds;
    std::thread other([&] { collect(second, secondIds); });
    collect(client, firstIds);
    other.join();
    headerIds.insert(firstIds.begin(), firstIds.end());
    headerIds.insert(secondIds.begin(), secondIds.end());
    // 40 distinct header ids show the answer counter moved once per answer while both clients were
    // sending.
    EXPECT_EQ(headerIds.size(), 40u);
}

// Answers to a client that never reads wait in its own queue: the router stays free for every other
// client, and the silent one is cut off once its answers pass the bound.
TEST_F(EventServerTest, AClientThatNeverReadsHoldsUpNobodyAndIsCutOff) {
    WsClient silent;
    ASSERT_TRUE(silent.connect("127.0.0.1", port));
    // Every answer repeats the event id of 1 MiB.
    const std::string request = envelope(
        {eventJson("canopen.getValue", std::string(1 << 20, 'p'), Parameters{{"address", "0x10180120"}})});
    // More than the socket buffers between the two hold, less than the bound.
    for (int i = 0; i < 12; ++i) {
        silent.sendText(request);
    }
    // All twelve reads get served even though nothing is read, and the fixture client's probe is
    // still answered.
    ASSERT_TRUE(waitForOutput("GetValue : ", 12, 30s));
    expectNextAnswerIsTheProbe();

    // Once cut off, the silent client's writes fail.
    const std::string cutOff =
        "WebSocket connection 1 (127.0.0.1) cut off: more than 16 MiB wait to be sent\n";
    // Up to 40 more requests push the queue past 16 MiB. The loop stops early once the cut-off
    // line appears or a send throws on the closed socket.
    for (int i = 0; i < 40 && service.standardError().find(cutOff) == std::string::npos; ++i) {
        try {
            silent.sendText(request);
        } catch (const std::runtime_error&) {
            break;
        }
    }
    ASSERT_TRUE(service.waitForLine(cutOff, 30s));
    // Only the fixture client remains connected, and it is still served.
    ASSERT_TRUE(service.waitForLine("Client disconnected. Total clients: 1\n", 30s));
    expectNextAnswerIsTheProbe();
}

}  // namespace
}  // namespace qor::config_server::test
