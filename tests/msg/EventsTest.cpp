/*
 * Checks json_dto::from_json<Events> on an envelope of headerId, timestamp, version and an events
 * array. Each event has eventType, eventId and an optional eventParameters list of key/value
 * string pairs. A read failure must come back as a chain of "error reading field" prefixes naming
 * each level from the envelope down to the faulty member, and a parse error as the parser's
 * message with its offset. The other tests check that an absent parameter list stays distinct from
 * an empty one, that NUL bytes inside strings survive, that unknown members are skipped, and that
 * an empty events array is accepted.
 */
#include "msg/Events.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/Document.hpp"
#include "support/JsonErrorText.hpp"

namespace {

using qor::msg::config_server::Events;

// Wraps an events array text in a valid header, so each case only varies the events part.
std::string envelope(const std::string& events) {
    return R"({"headerId":1,"timestamp":"t","version":"1.0.0","events":)" + events + "}";
}

// A minimal event with no eventParameters member.
const std::string kEvent = R"({"eventType":"canopen.getValue","eventId":"e1"})";

struct FailureCase {
    std::string text;
    std::string expected;
};

TEST(EventsTest, EnvelopesThatCannotBeReadNameTheirFault) {
    // A fractional, a negative, a too-large or a quoted headerId all give this same message.
    const std::string notUint = R"(error reading field "headerId": value is not std::uint32_t)";
    // Whitespace-only text reports offset 3, the end of the blanks. In the trailing-value case the
    // expected offset is envelope("[]").size(), the byte where the second envelope begins.
    const std::vector<FailureCase> cases = {
        {"", "JSON parse error: 'The document is empty.' (offset: 0)"},
        {"   ", "JSON parse error: 'The document is empty.' (offset: 3)"},
        {envelope("[]") + envelope("[]"),
         "JSON parse error: 'The document root must not be followed by other values.' (offset: " +
             std::to_string(envelope("[]").size()) + ")"},
        {R"({"headerId":1.0,"timestamp":"t","version":"v","events":[]})", notUint},
        {R"({"headerId":-1,"timestamp":"t","version":"v","events":[]})", notUint},
        {R"({"headerId":4294967296,"timestamp":"t","version":"v","events":[]})", notUint},
        {R"({"headerId":"1","timestamp":"t","version":"v","events":[]})", notUint},
        {"[]",
         R"(error reading field "headerId": unable to extract field "headerId": parent json type must be object)"},
        {R"({"headerId":1,"version":"v","events":[]})",
         R"(error reading field "timestamp": mandatory field doesn't exist)"},
        {R"({"headerId":1,"timestamp":"t","version":1,"events":[]})",
         R"(error reading field "version": value is not std::string)"},
        {R"({"headerId":1,"timestamp":"t","version":"v","events":null})",
         R"(error reading field "events": non nullable field is null)"},
        {envelope("{}"), R"(error reading field "events": value is not an array)"},
        {envelope(R"(["devices"])"),
         R"(error reading field "events": error reading field "eventType": unable to extract field "eventType": parent json type must be object)"},
        {envelope(R"([{"EventType":"devices","eventId":"e1"}])"),
         R"(error reading field "events": error reading field "eventType": mandatory field doesn't exist)"},
        {envelope(R"([{"eventType":"devices","eventId":2}])"),
         R"(error reading field "events": error reading field "eventId": value is not std::string)"},
        {envelope(R"([{"eventType":"devices","eventId":"e1","eventParameters":null}])"),
         R"(error reading field "events": error reading field "eventParameters": non nullable field is null)"},
        {envelope(R"([{"eventType":"devices","eventId":"e1","eventParameters":{}}])"),
         R"(error reading field "events": error reading field "eventParameters": value is not an array)"},
        {envelope(R"([{"eventType":"devices","eventId":"e1","eventParameters":[1]}])"),
         R"(error reading field "events": error reading field "eventParameters": error reading field "key": unable to extract field "key": parent json type must be object)"},
        {envelope(R"([{"eventType":"devices","eventId":"e1","eventParameters":[{"key":"k"}]}])"),
         R"(error reading field "events": error reading field "eventParameters": error reading field "value": mandatory field doesn't exist)"},
        {envelope(R"([{"eventType":"devices","eventId":"e1","eventParameters":[{"key":"k","value":1}]}])"),
         R"(error reading field "events": error reading field "eventParameters": error reading field "value": value is not std::string)"},
        // A later event's fault rejects the whole envelope, the events before it included.
        {envelope("[" + kEvent + R"(,{"eventType":"devices"}])"),
         R"(error reading field "events": error reading field "eventId": mandatory field doesn't exist)"},
    };
    for (const FailureCase& c : cases) {
        // Each case parses afresh. from_json throws on the first fault, and errorText turns that
        // into its message.
        EXPECT_EQ(errorText([&] { json_dto::from_json<Events>(c.text); }), c.expected) << c.text;
    }
}

TEST(EventsTest, ParameterListAbsentEmptyAndPresentStayDistinct) {
    const Events read = json_dto::from_json<Events>(envelope(
        "[" + kEvent + R"(,{"eventType":"a","eventId":"b","eventParameters":[]},)" +
        R"({"eventType":"a","eventId":"c","eventParameters":[{"key":"address","value":"0x10180120"}]}])"));
    // An absent eventParameters member leaves the optional empty. [] makes it hold an empty
    // vector, and one pair makes it hold exactly that pair.
    ASSERT_EQ(read.events.size(), 3u);
    EXPECT_EQ(read.events[0].eventType, "canopen.getValue");
    EXPECT_EQ(read.events[0].eventId, "e1");
    EXPECT_FALSE(read.events[0].eventParameters.has_value());
    ASSERT_TRUE(read.events[1].eventParameters.has_value());
    EXPECT_TRUE(read.events[1].eventParameters->empty());
    ASSERT_TRUE(read.events[2].eventParameters.has_value());
    ASSERT_EQ(read.events[2].eventParameters->size(), 1u);
    EXPECT_EQ(read.events[2].eventParameters->front().key, "address");
    EXPECT_EQ(read.events[2].eventParameters->front().value, "0x10180120");
}

TEST(EventsTest, ReadsMarkedTextsTextsHoldingNulWholeAndIgnoresOtherMembers) {
    // The text opens with the three mark bytes, which the reader skips. The unknown members x, y
    // and z are ignored rather than refused, y:null included.
    const Events read = json_dto::from_json<Events>(
        "\xEF\xBB\xBF"
        R"({"x":{},"headerId":4294967295,"timestamp":"t","version":"v","events":[)"
        R"({"eventType":"devices\u0000x","eventId":"ab\u0000cd","y":null,)"
        R"("eventParameters":[{"key":"k\u0000","value":"v\u0000","z":[]}]}]})");
    EXPECT_EQ(read.headerId, 4294967295u);
    ASSERT_EQ(read.events.size(), 1u);
    // The length argument keeps the NUL inside the expected string. A std::string built from the
    // literal alone would stop at the NUL and hide a truncated read.
    EXPECT_EQ(read.events[0].eventType, std::string("devices\0x", 9));
    EXPECT_EQ(read.events[0].eventId, std::string("ab\0cd", 5));
    ASSERT_TRUE(read.events[0].eventParameters.has_value());
    EXPECT_EQ(read.events[0].eventParameters->front().key, std::string("k\0", 2));
    EXPECT_EQ(read.events[0].eventParameters->front().value, std::string("v\0", 2));
}

TEST(EventsTest, NoEventsIsAValidEnvelope) {
    // events must be present and must be an array, but the array may be empty.
    EXPECT_TRUE(json_dto::from_json<Events>(envelope("[]")).events.empty());
}

}  // namespace
