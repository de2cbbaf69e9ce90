/*
 * Checks Handler's static senders and its dispatch against a socket that records each sent text.
 * sendFeedbackMsg and sendReply are expected to take headerId from one counter, so feedback, then
 * a reply, then more feedback carry consecutive ids. Feedback is expected to be a JSON object with
 * a fixed key order, a millisecond UTC timestamp, and the request's type and id. process calls the
 * function last registered under the exact type; for an unknown type it throws and sends nothing.
 */
#include "server/Handler.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <regex>
#include <stdexcept>

#include "msg/DeviceReplies.hpp"
#include "support/FakeService.hpp"
#include "support/RecordingSocket.hpp"

namespace qor::config_server {
namespace {

using msg::config_server::Event;

TEST(HandlerTest, FeedbackAndRepliesShareOneRisingHeaderSequence) {
    test::RecordingSocket socket;
    const Event event{"devices.getPIDProfile", "42", {}};

    Handler::sendFeedbackMsg(socket, event, 1.0, 0, "");
    msg::config_server::DevicePIDProfile reply;
    reply.proportional = 7;
    Handler::sendReply(socket, event, reply);
    Handler::sendFeedbackMsg(socket, event, 0.0, 1, "boom");

    ASSERT_EQ(socket.sent.size(), 3u);
    const auto first = nlohmann::json::parse(socket.sent[0]);
    const auto second = nlohmann::json::parse(socket.sent[1]);
    const auto third = nlohmann::json::parse(socket.sent[2]);
    // Only differences from the first id are checked, so the test holds whatever value the shared
    // sequence starts from.
    EXPECT_EQ(second["headerId"].get<std::uint32_t>(), first["headerId"].get<std::uint32_t>() + 1);
    EXPECT_EQ(third["headerId"].get<std::uint32_t>(), first["headerId"].get<std::uint32_t>() + 2);
    EXPECT_EQ(second["proportional"], 7);
    EXPECT_EQ(second["eventId"], "42");
    EXPECT_EQ(third["message"], "boom");
}

TEST(HandlerTest, FeedbackCarriesTheRequestAndATimestamp) {
    test::RecordingSocket socket;
    // The event id holds a double quote, which the regex below expects to see written escaped as
    // \".
    Handler::sendFeedbackMsg(socket, Event{"canopen.setValue", "a\"b", {}}, 1.0, 0, "");
    const std::regex shape(
        R"(\{"headerId":\d+,"timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","version":"1\.0\.0",)"
        R"("eventType":"canopen\.setValue","eventId":"a\\"b","progress":1\.0,"error":0,"message":""\})");
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_TRUE(std::regex_match(socket.sent[0], shape)) << socket.sent[0];
}

TEST(HandlerTest, ProcessCallsTheFunctionRegisteredUnderTheFullType) {
    test::FakeService service;
    std::mutex driveMutex;
    Handler handler(service, driveMutex);
    std::string called;
    handler.registerFunction("x.first", [&](ws::WebSocket&, const Event&) { called = "first"; });
    // Registering the same type again replaces the earlier function.
    handler.registerFunction("x.first", [&](ws::WebSocket&, const Event&) { called = "replaced"; });
    test::RecordingSocket socket;

    handler.process(socket, Event{"x.first", "1", {}});
    EXPECT_EQ(called, "replaced");
    // "x.First" differs from the registered type only by case, yet it is still treated as unknown.
    EXPECT_THROW(handler.process(socket, Event{"x.First", "1", {}}), std::runtime_error);
    EXPECT_TRUE(socket.sent.empty());
}

}  // namespace
}  // namespace qor::config_server
