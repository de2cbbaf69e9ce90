/*
 * Tests the devices handler's safety-configuration events against a fake core. The get reads every
 * safety function and answers with one JSON text. The apply parses seven request parts and writes
 * them to the core. Results are checked through the exact, ordered list of calls the fake core
 * records, and the replaced sleep function records its waits into that same list. Helpers derive
 * variants of one valid request, and run() handles each table case on a fresh core and handler so
 * no case sees another's calls. Each refused request must leave only sendNMTCommand(128) recorded
 * and send nothing.
 */
#include "devices/DevicesHandler.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "devices/DevicesFixture.hpp"
#include "devices/SentText.hpp"
#include "server/WholeText.hpp"

namespace qor::config_server {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// The seven parts of a valid request, as a client sends them.
test::Parameters validParameters() {
    // Every value is JSON text held in a string, as the request carries it. The numbers are all
    // distinct so each one can be traced to its own argument in APPLIED: SLS1's 101, 501 and 51
    // become setSLSParameters(1, 101, 501, 51, true). SBCs must be present, but APPLIED holds no
    // SBC write for it.
    return {
        {"STO", R"({"restart_acknowledge_behavior":true,"activate_sbc":2,"id":"STO1"})"},
        {"SMS", R"({"velocity_maximum_positive_u32":3100,"velocity_maximum_negative_u32":3200,)"
                R"("sto_error_reaction":false,"id":"SMS1"})"},
        {"SDIs",
         R"([{"velocity_zero_window_u32":11,"id":"SDI1"},{"velocity_zero_window_u32":12,"id":"SDI2"}])"},
        {"SLSs",
         R"([{"time_to_velocity_monitoring":101,"velocity_limit_u32":501,"time_for_velocity_in_limits":51,)"
         R"("sto_error_reaction":true,"id":"SLS1"},)"
         R"({"time_to_velocity_monitoring":102,"velocity_limit_u32":502,"time_for_velocity_in_limits":52,)"
         R"("sto_error_reaction":false,"id":"SLS2"}])"},
        {"SLSas",
         R"([{"time_to_positive_velocity_monitoring":1,"positive_velocity_limit_u32":2,)"
         R"("time_for_positive_velocity_in_limits":3,"time_to_negative_velocity_monitoring":4,)"
         R"("negative_velocity_limit_u32":5,"time_for_negative_velocity_in_limits":6,"sto_error_reaction":true,)"
         R"("id":"SLSa1"}])"},
        {"SBCs", R"([{"brake_time_delay":9,"id":"SBC1"}])"},
        {"external_brake_presence", "true"},
    };
}

// What the valid request makes the core do, in order.
const Strings APPLIED = {
    "sendNMTCommand(128)",
    "setSTOParameters(1, true, 2)",
    "setSMSParameters(1, 3100, 3200, false)",
    "setSDIParameters(1, 11)",
    "setSDIParameters(2, 12)",
    "sleep(1000)",
    "setSLSParameters(1, 101, 501, 51, true)",
    "setSLSParameters(2, 102, 502, 52, false)",
    "sleep(1000)",
    "setSLSaParameters(1, 1, 2, 3, 4, 5, 6, true)",
    "sleep(1000)",
    "setExternalBrakePresence(true)",
    "storeParameters(1)",
    "sleep(5000)",
    "sendNMTCommand(129)",
};

// The calls of the valid request up to and including the given one.
Strings through(const std::string& last) {
    // If last is not in APPLIED, the EXPECT fails the test and the whole list is returned rather
    // than stepping one past end.
    const auto end = std::find(APPLIED.begin(), APPLIED.end(), last);
    EXPECT_NE(end, APPLIED.end()) << last;
    // The +1 keeps the named call itself: through("storeParameters(1)") gives the first 13 of the
    // 15 calls.
    return Strings(APPLIED.begin(), end == APPLIED.end() ? end : end + 1);
}

// Replaces the text of every entry named key and leaves the list unchanged if there is none. It
// takes the list by value so calls can nest, each one editing the result of the inner call.
test::Parameters with(const std::string& key, const std::string& value,
                      test::Parameters parameters = validParameters()) {
    for (auto& [name, text] : parameters) {
        if (name == key) {
            text = value;
        }
    }
    return parameters;
}

test::Parameters without(const std::string& key) {
    auto parameters = validParameters();
    // Removes every entry with that key, so a duplicated key would vanish entirely.
    std::erase_if(parameters, [&](const auto& parameter) { return parameter.first == key; });
    return parameters;
}

// A list part of count copies of the first element of the valid part.
std::string repeated(const std::string& key, std::size_t count) {
    const auto parameters = validParameters();
    const auto part =
        std::find_if(parameters.begin(), parameters.end(), [&](const auto& p) { return p.first == key; });
    // key must name a list part of validParameters(), because the found entry is used unchecked.
    // Element [0] is copied with its id, so repeated("SLSs", 8) gives eight elements all carrying
    // "SLS1". The writes still number them 1 to 8 by position.
    return json(std::vector<json>(count, json::parse(part->second)[0])).dump();
}

// Adds to the shared service and socket of DevicesFixture a way to handle one request in
// isolation.
class SafetyConfigurationEventsTest : public test::DevicesFixture {
protected:
    struct Outcome {
        // Holds the text failureText made of the exception process() threw.
        std::string failure;  // empty when the event succeeded
        Strings calls;
        // The number of texts the client socket was given; every refused or failed request expects
        // 0.
        std::size_t sent = 0;
    };

    static msg::config_server::Event apply(const test::Parameters& parameters) {
        // Builds the apply event from the given parts, in their given order and with any
        // duplicates.
        return event("devices.applySafetyConfiguration", parameters);
    }

    // Handles one request on a handler and core of its own, for tables of cases.
    static Outcome run(const msg::config_server::Event& request,
                       const std::function<void(test::FakeService&)>& prepare = {}) {
        // A fresh core per call means calls() holds only this request's calls.
        test::FakeService core;
        if (prepare) {
            // prepare runs before the handler exists, so failOn rules are in place for its very
            // first call.
            prepare(core);
        }
        std::mutex mutex;
        DevicesHandler devices(core, mutex);
        // Sleeps are recorded as core calls instead of waited out, which places "sleep(1000)"
        // among the writes in the order they happen.
        setSleepFunction([&](std::chrono::milliseconds duration) {
            core.note("sleep(" + std::to_string(duration.count()) + ")");
        });
        test::RecordingSocket client;
        Outcome outcome;
        try {
            devices.process(client, request);
        } catch (const std::exception& e) {
            // Any std::exception ends the request. The calls made before it are still collected
            // below, which is how tests see what was written before a failure.
            outcome.failure = failureText(e);
        }
        outcome.calls = core.calls();
        outcome.sent = client.sent.size();
        return outcome;
    }
};

TEST_F(SafetyConfigurationEventsTest, TheReadTakesEveryFunctionInDriveOrder) {
    // Values are set only for some functions. SLS 2 and SLSa 8 hold data, so the other slots
    // appear in the reply as all-zero elements with their ids. 4000000000 exceeds a signed 32-bit
    // int and must come back unchanged.
    service.sbcBrakeTimeDelays = {{1, 201}, {2, 202}, {3, 203}};
    service.stoParameters[1] = {true, 3};
    service.smsParameters[1] = {4000000000, 3002, true};
    service.sdiVelocityZeroWindows = {{1, 21}, {2, 22}};
    service.slsParameters[2] = {102, 502, 52, true};
    service.slsaParameters[8] = {1, 2, 3, 4, 5, 6, true};
    service.externalBrakePresence = true;
    // Read before handling because the reply carries the header id current at that time.
    const auto headerId = Handler::m_headerId.load();

    handle(event("devices.getSafetyConfiguration"));

    // Expected read order: SBC 1-3, STO, SMS, SDI 1-2, then SLS and SLSa 1 to 8 each, whichever of
    // them hold values, and the brake presence last.
    Strings expectedCalls = {"getSBCParameters(1)", "getSBCParameters(2)", "getSBCParameters(3)",
                             "getSTOParameters(1)", "getSMSParameters(1)", "getSDIParameters(1)",
                             "getSDIParameters(2)"};
    for (int number = 1; number <= 8; ++number) {
        expectedCalls.push_back("getSLSParameters(" + std::to_string(number) + ")");
    }
    for (int number = 1; number <= 8; ++number) {
        expectedCalls.push_back("getSLSaParameters(" + std::to_string(number) + ")");
    }
    expectedCalls.push_back("getExternalBrakePresence()");
    EXPECT_EQ(service.calls(), expectedCalls);

    // Builds the zero element the reply holds for an SLS slot the fake core has no values for,
    // such as sls(3).
    const auto sls = [](int id) {
        return R"({"time_to_velocity_monitoring":0,"velocity_limit_u32":0,"time_for_velocity_in_limits":0,)"
               R"("sto_error_reaction":false,"id":"SLS)" +
               std::to_string(id) + R"("})";
    };
    const auto slsa = [](int id) {
        return R"({"time_to_positive_velocity_monitoring":0,"positive_velocity_limit_u32":0,)"
               R"("time_for_positive_velocity_in_limits":0,"time_to_negative_velocity_monitoring":0,)"
               R"("negative_velocity_limit_u32":0,"time_for_negative_velocity_in_limits":0,)"
               R"("sto_error_reaction":false,"id":"SLSa)" +
               std::to_string(id) + R"("})";
    };
    // The timestamp is masked to "T" by maskedTimestamp. The reply also holds an SBU object with
    // safe_brake_unlock false, although the test sets nothing for it.
    const std::string expected =
        R"({"headerId":)" + std::to_string(headerId) +
        R"(,"timestamp":"T","version":"1.0.0","eventType":"devices.getSafetyConfiguration","eventId":"id-7",)"
        R"("external_brake_presence":true,)"
        R"("STO":{"restart_acknowledge_behavior":true,"activate_sbc":3,"id":"STO1"},)"
        R"("SMS":{"velocity_maximum_positive_u32":4000000000,"velocity_maximum_negative_u32":3002,)"
        R"("sto_error_reaction":true,"id":"SMS1"},)"
        R"("SDIs":[{"velocity_zero_window_u32":21,"id":"SDI1"},{"velocity_zero_window_u32":22,"id":"SDI2"}],)"
        R"("SLSs":[)" +
        sls(1) +
        R"(,{"time_to_velocity_monitoring":102,"velocity_limit_u32":502,"time_for_velocity_in_limits":52,)"
        R"("sto_error_reaction":true,"id":"SLS2"},)" +
        sls(3) + "," + sls(4) + "," + sls(5) + "," + sls(6) + "," + sls(7) + "," + sls(8) + R"(],"SLSas":[)" +
        slsa(1) + "," + slsa(2) + "," + slsa(3) + "," + slsa(4) + "," + slsa(5) + "," + slsa(6) + "," +
        slsa(7) +
        R"(,{"time_to_positive_velocity_monitoring":1,"positive_velocity_limit_u32":2,)"
        R"("time_for_positive_velocity_in_limits":3,"time_to_negative_velocity_monitoring":4,)"
        R"("negative_velocity_limit_u32":5,"time_for_negative_velocity_in_limits":6,)"
        R"("sto_error_reaction":true,"id":"SLSa8"}],)"
        R"("SBU":{"safe_brake_unlock":false},)"
        R"("SBCs":[{"brake_time_delay":201,"id":"SBC1"},{"brake_time_delay":202,"id":"SBC2"},)"
        R"({"brake_time_delay":203,"id":"SBC3"}]})";
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(test::maskedTimestamp(socket.sent[0]), expected);
}

TEST_F(SafetyConfigurationEventsTest, AFailedReadEndsTheReadWithItsStatus) {
    // The third getSLSParameters call returns -3, so the read stops at SLS 3 and reaches no SLSa
    // or brake read.
    service.failOn("getSLSParameters", -3, 3);
    const auto headerId = Handler::m_headerId.load();

    EXPECT_EQ(failureOf(event("devices.getSafetyConfiguration")), "Internal error : -3");

    EXPECT_EQ(service.calls().back(), "getSLSParameters(3)");
    EXPECT_TRUE(socket.sent.empty());
    // A failed read sends no reply and leaves the header id where it was.
    EXPECT_EQ(Handler::m_headerId.load(), headerId);
}

TEST_F(SafetyConfigurationEventsTest, TheApplyWritesPartByPartThenStoresAndResets) {
    const auto headerId = Handler::m_headerId.load();

    handle(apply(validParameters()));

    // The whole write order: NMT 128, then the parts, each list followed by sleep(1000), then the
    // brake, the store, sleep(5000) and NMT 129.
    EXPECT_EQ(service.calls(), APPLIED);
    ASSERT_EQ(socket.sent.size(), 1u);
    // A successful apply answers with progress 1.0, error 0 and an empty message, using the header
    // id read before handling.
    EXPECT_EQ(test::maskedTimestamp(socket.sent[0]),
              R"({"headerId":)" + std::to_string(headerId) +
                  R"(,"timestamp":"T","version":"1.0.0","eventType":"devices.applySafetyConfiguration",)"
                  R"("eventId":"id-7","progress":1.0,"error":0,"message":""})");
}

// The valid request with the value of one member of a part, in its first element, replaced.
test::Parameters withMember(const std::string& key, const std::string& member, const std::string& value,
                            test::Parameters parameters = validParameters()) {
    // Only the first occurrence of the member in the part is edited, so in a list part only
    // element [0] changes. If the member is absent, the EXPECT fails.
    for (auto& [name, text] : parameters) {
        if (name == key) {
            const auto at = text.find("\"" + member + "\":");
            EXPECT_NE(at, std::string::npos) << key << " " << member;
            // The 3 skips the member's two quotes and the colon. The old value runs to the next
            // ',' or '}', so withMember("SDIs", "velocity_zero_window_u32", "\"11\"") yields
            // [{"velocity_zero_window_u32":"11","id":"SDI1"},...].
            const auto start = at + member.size() + 3;
            text.replace(start, text.find_first_of(",}", start) - start, value);
        }
    }
    return parameters;
}

// The handler prefixes nlohmann's type_error 302 text with a location path such as "STO",
// "SDIs[1]" or "SLSs[0].velocity_limit_u32".
std::string typeError(const std::string& location, const std::string& expected, const std::string& found) {
    return "Internal error: " + location + ": [json.exception.type_error.302] type must be " + expected +
           ", but is " + found;
}

TEST_F(SafetyConfigurationEventsTest, EachRefusedRequestHasItsTextAndWritesNothing) {
    // Changes only the key name, so "sto" for "STO" shows that keys are matched case-sensitively.
    const auto renamed = [](const std::string& key, const std::string& name) {
        auto parameters = validParameters();
        for (auto& parameter : parameters) {
            if (parameter.first == key) {
                parameter.first = name;
            }
        }
        return apply(parameters);
    };
    // The second element lacks time_for_velocity_in_limits. The error names SLSs[1] and reports
    // the missing member as null.
    const auto slsWithoutInLimitsTime =
        R"([{"time_to_velocity_monitoring":101,"velocity_limit_u32":501,"time_for_velocity_in_limits":51,)"
        R"("sto_error_reaction":true},)"
        R"({"time_to_velocity_monitoring":102,"velocity_limit_u32":502,"sto_error_reaction":false}])";
    // The second element is the number 12, hence the location SDIs[1].
    const auto sdiThatIsNoObject = R"([{"velocity_zero_window_u32":11},12])";
    // The limits these cases reach: three SDIs, nine SLSs or nine SLSas are too many, while two
    // SDIs and eight of each of the others are taken.
    const auto tooMany = "Parsing error: Invalid number of safety functions";
    const auto brake = [](const std::string& text) { return with("external_brake_presence", text); };
    struct Case {
        std::string situation;
        msg::config_server::Event request;
        std::string text;
    };
    // Both string lengths count the U+0000 in: in {"id":"a\0"} the NUL sits at offset 8, after the
    // eight characters {"id":"a. The 100000-deep nesting is reported only by its type at SDIs[0].
    // The brake text must be exactly one of the accepted spellings: no spaces, no "yes", no "2".
    // The refused text is echoed with its NUL, making the 68-character message.
    const Case cases[] = {
        {"no parameter list", event("devices.applySafetyConfiguration"), "bad optional access"},
        {"a key missing", apply(without("SBCs")), "Invalid event parameters if condition"},
        {"a key in another case", renamed("STO", "sto"), "Invalid event parameters if condition"},
        // A part that is not one JSON value as a whole.
        {"a part no valid JSON", apply(with("SMS", "{")),
         "Internal error: SMS: [json.exception.parse_error.101] parse error at line 1, column 2: syntax "
         "error "
         "while parsing object key - unexpected end of input; expected string literal"},
        {"a comment in a part", apply(with("SMS", R"({/*c*/"velocity_maximum_negative_u32":1})")),
         "Internal error: SMS: [json.exception.parse_error.101] parse error at line 1, column 2: syntax "
         "error "
         "while parsing object key - invalid literal; last read: '{/'; expected string literal"},
        {"a list part no valid JSON", apply(with("SLSas", "[{]")),
         "Internal error: SLSas: [json.exception.parse_error.101] parse error at line 1, column 3: syntax "
         "error while parsing object key - unexpected ']'; expected string literal"},
        {"a part followed by U+0000 and more", apply(with("SMS", std::string("{}\0 not JSON {", 15))),
         "Internal error: SMS: unexpected U+0000 at offset 2"},
        {"a list part ending in U+0000", apply(with("SLSs", std::string("[]\0", 3))),
         "Internal error: SLSs: unexpected U+0000 at offset 2"},
        {"U+0000 inside a text", apply(with("STO", std::string("{\"id\":\"a\0\"}", 12))),
         "Internal error: STO: unexpected U+0000 at offset 8"},
        {"a second value after the part", apply(with("SDIs", "[] []")),
         "Internal error: SDIs: [json.exception.parse_error.101] parse error at line 1, column 4: syntax "
         "error while parsing value - unexpected '['; expected end of input"},
        // The wrong shape of a whole part or of an element.
        {"an object part that is an array", apply(with("STO", "[]")), typeError("STO", "object", "array")},
        {"an object part that is null", apply(with("SMS", "null")), typeError("SMS", "object", "null")},
        {"a list part that is null", apply(with("SDIs", "null")), typeError("SDIs", "array", "null")},
        {"a list part of SLSs that is null", apply(with("SLSs", " null ")),
         typeError("SLSs", "array", "null")},
        {"a list part of SLSas that is null", apply(with("SLSas", "null")),
         typeError("SLSas", "array", "null")},
        {"a list part that is a real", apply(with("SLSas", "5.0")), typeError("SLSas", "array", "number")},
        {"a list part that is an empty object", apply(with("SDIs", "{}")),
         typeError("SDIs", "array", "object")},
        {"a list part that is an object of three members", apply(with("SDIs", R"({"a":1,"b":2,"c":3})")),
         typeError("SDIs", "array", "object")},
        {"a list part that is a number", apply(with("SLSas", "5")), typeError("SLSas", "array", "number")},
        {"a list part that is a text", apply(with("SLSs", R"("[]")")), typeError("SLSs", "array", "string")},
        {"an element that is no object", apply(with("SDIs", sdiThatIsNoObject)),
         typeError("SDIs[1]", "object", "number")},
        {"a list nested deeper than any stack",
         apply(with("SDIs", std::string(100000, '[') + std::string(100000, ']'))),
         typeError("SDIs[0]", "object", "array")},
        // A member left out, or of the wrong JSON type.
        {"a missing member", apply(with("SLSs", slsWithoutInLimitsTime)),
         typeError("SLSs[1].time_for_velocity_in_limits", "number", "null")},
        {"a text for a number", apply(withMember("SDIs", "velocity_zero_window_u32", R"("11")")),
         typeError("SDIs[0].velocity_zero_window_u32", "number", "string")},
        {"null for a number", apply(withMember("SLSs", "velocity_limit_u32", "null")),
         typeError("SLSs[0].velocity_limit_u32", "number", "null")},
        {"a list for a number", apply(withMember("SLSs", "velocity_limit_u32", "[501]")),
         typeError("SLSs[0].velocity_limit_u32", "number", "array")},
        {"an object for a number", apply(withMember("SLSas", "negative_velocity_limit_u32", "{}")),
         typeError("SLSas[0].negative_velocity_limit_u32", "number", "object")},
        {"true for a number", apply(withMember("STO", "activate_sbc", "true")),
         typeError("STO.activate_sbc", "number", "boolean")},
        {"false for a number", apply(withMember("SLSs", "time_for_velocity_in_limits", "false")),
         typeError("SLSs[0].time_for_velocity_in_limits", "number", "boolean")},
        {"a number for a bool", apply(withMember("SMS", "sto_error_reaction", "0")),
         typeError("SMS.sto_error_reaction", "boolean", "number")},
        {"a real for a bool", apply(withMember("SMS", "sto_error_reaction", "1.0")),
         typeError("SMS.sto_error_reaction", "boolean", "number")},
        {"a text for a bool", apply(withMember("SLSas", "sto_error_reaction", R"("true")")),
         typeError("SLSas[0].sto_error_reaction", "boolean", "string")},
        {"a missing bool", apply(with("STO", R"({"activate_sbc":2})")),
         typeError("STO.restart_acknowledge_behavior", "boolean", "null")},
        // More functions than the drive has.
        {"three SDIs", apply(with("SDIs", repeated("SDIs", 3))), tooMany},
        {"nine SLSs", apply(with("SLSs", repeated("SLSs", 9))), tooMany},
        {"nine SLSas", apply(with("SLSas", repeated("SLSas", 9))), tooMany},
        // A brake presence that is no boolean text.
        {"yes for the brake", apply(brake("yes")),
         "Internal error: Value out of range : external_brake_presence = yes"},
        {"an empty brake text", apply(brake("")),
         "Internal error: Value out of range : external_brake_presence = "},
        {"a brake text with a space", apply(brake(" true")),
         "Internal error: Value out of range : external_brake_presence =  true"},
        {"2 for the brake", apply(brake("2")),
         "Internal error: Value out of range : external_brake_presence = 2"},
        {"a brake text holding U+0000", apply(brake(std::string("tr\0ue", 5))),
         std::string("Internal error: Value out of range : external_brake_presence = tr\0ue", 68)},
    };
    // Every refusal comes after sendNMTCommand(128) and before any write, so no part is half
    // applied.
    for (const auto& c : cases) {
        const auto outcome = run(c.request);
        EXPECT_EQ(outcome.failure, c.text) << c.situation;
        EXPECT_EQ(outcome.calls, Strings{"sendNMTCommand(128)"}) << c.situation;
        EXPECT_EQ(outcome.sent, 0u) << c.situation;
    }
}

// Of several faults the first in reading order is named: the parts as listed, a whole part before its
// elements, the members of an element in their reading order.
TEST_F(SafetyConfigurationEventsTest, TheFirstFaultInReadingOrderIsNamed) {
    // Lacks both time_to_velocity_monitoring and time_for_velocity_in_limits; only the former,
    // earlier in reading order, is named.
    const auto slsWithoutTwoMembers = R"([{"velocity_limit_u32":501,"sto_error_reaction":true}])";
    // Each case holds two faults, and the text expected is the earlier one. SMS is listed before
    // SLSas, SLSs before SLSas, and STO before SLSas's count. A count of nine empty objects is
    // judged before their missing members. SLSas comes before the brake presence.
    const std::pair<test::Parameters, std::string> cases[] = {
        {withMember("SLSas", "negative_velocity_limit_u32", "-5", with("SMS", "{")),
         "Internal error: SMS: [json.exception.parse_error.101] parse error at line 1, column 2: syntax "
         "error "
         "while parsing object key - unexpected end of input; expected string literal"},
        {withMember("SLSs", "velocity_limit_u32", "\"501\"",
                    with("SLSas", R"([{"positive_velocity_limit_u32":0.5}])")),
         typeError("SLSs[0].velocity_limit_u32", "number", "string")},
        {with("STO", "{", with("SLSas", repeated("SLSas", 9))),
         "Internal error: STO: [json.exception.parse_error.101] parse error at line 1, column 2: syntax "
         "error "
         "while parsing object key - unexpected end of input; expected string literal"},
        {with("SLSs", json(std::vector<json>(9, json::object())).dump()),
         "Parsing error: Invalid number of safety functions"},
        {with("SLSs", slsWithoutTwoMembers),
         typeError("SLSs[0].time_to_velocity_monitoring", "number", "null")},
        {withMember("SLSas", "sto_error_reaction", "1", with("external_brake_presence", "yes")),
         typeError("SLSas[0].sto_error_reaction", "boolean", "number")},
    };
    for (const auto& [parameters, text] : cases) {
        const auto outcome = run(apply(parameters));
        EXPECT_EQ(outcome.failure, text);
        // Even the later fault found no write before it, since every check precedes the first
        // write.
        EXPECT_EQ(outcome.calls, Strings{"sendNMTCommand(128)"}) << text;
    }
}

TEST_F(SafetyConfigurationEventsTest, EachFailingCoreCallHasItsTextAndKeepsWhatWasWritten) {
    struct Case {
        std::string operation;
        int status;
        int call;
        std::string text;
        Strings calls;
    };
    // failOn(operation, status, call) makes the call-th call of that operation return status. The
    // SLS and brake writes gain the "Communication error: " prefix, while the NMT and store
    // failures do not.
    const Case cases[] = {
        {"sendNMTCommand", 2, 1, "Internal error : 2", {"sendNMTCommand(128)"}},
        {"setSLSParameters", 8, 2, "Communication error: Internal error : 8",
         through("setSLSParameters(2, 102, 502, 52, false)")},
        {"setExternalBrakePresence", -7, 1, "Communication error: Internal error : -7",
         through("setExternalBrakePresence(true)")},
        {"storeParameters", 5, 1, "Internal error : 5", through("storeParameters(1)")},
        {"sendNMTCommand", -3, 2, "Internal error : -3", APPLIED},
    };
    // The expected calls end at the failing one: what was written before stays written, and the
    // sleep that would follow is never reached. A failing final NMT 129 still sends nothing.
    for (const auto& c : cases) {
        const auto outcome = run(apply(validParameters()), [&](test::FakeService& core) {
            core.failOn(c.operation, c.status, c.call);
        });
        EXPECT_EQ(outcome.failure, c.text) << c.operation;
        EXPECT_EQ(outcome.calls, c.calls) << c.operation;
        EXPECT_EQ(outcome.sent, 0u) << c.operation;
    }
}

TEST_F(SafetyConfigurationEventsTest, TheBrakeTextIsABooleanInAnyCase) {
    // Case-insensitive true and false, plus 1 and 0, are accepted.
    const std::pair<std::string, bool> cases[] = {
        {"true", true},   {"True", true},   {"TRUE", true},   {"1", true},
        {"false", false}, {"False", false}, {"FALSE", false}, {"0", false},
    };
    for (const auto& [text, presence] : cases) {
        const auto outcome = run(apply(with("external_brake_presence", text)));
        EXPECT_EQ(outcome.failure, "") << text;
        ASSERT_EQ(outcome.calls.size(), APPLIED.size()) << text;
        // Index 11 is the position of setExternalBrakePresence in APPLIED.
        EXPECT_EQ(outcome.calls[11],
                  presence ? "setExternalBrakePresence(true)" : "setExternalBrakePresence(false)")
            << text;
    }
}

TEST_F(SafetyConfigurationEventsTest, WhatTheRequestMayHoldBesidesTheParts) {
    auto parameters = validParameters();
    // Reversing shows that parts are found by key, not by position.
    std::reverse(parameters.begin(), parameters.end());
    // An unknown key is ignored.
    parameters.push_back({"eighth", "x"});
    // A second STO added after the reversed list: APPLIED still holds setSTOParameters(1, true,
    // 2), so the STO listed earlier is the one written.
    parameters.push_back({"STO", R"({"restart_acknowledge_behavior":false,"activate_sbc":0})"});
    parameters = with("SBCs", "not JSON at all {", parameters);  // never read

    handle(apply(parameters));

    EXPECT_EQ(service.calls(), APPLIED);
}

TEST_F(SafetyConfigurationEventsTest, AnEmptyListWritesNothingButStillWaits) {
    Strings expected = APPLIED;
    std::erase_if(expected, [](const std::string& call) { return call.starts_with("setSDIParameters"); });
    // Whitespace around the brackets is accepted.
    const auto outcome = run(apply(with("SDIs", " [ ] ")));
    EXPECT_EQ(outcome.failure, "");
    // Only the SDI writes vanish; the sleep(1000) after the SDIs part stays in place.
    EXPECT_EQ(outcome.calls, expected);
}

TEST_F(SafetyConfigurationEventsTest, WholeNumbersWithinTheFieldAreTaken) {
    // Members may come in any order and the id may be left out; the write order of arguments stays
    // fixed.
    auto parameters = with("STO", R"({"activate_sbc":0,"restart_acknowledge_behavior":false})");
    parameters = with("SMS",
                      R"({"velocity_maximum_negative_u32":-0,"velocity_maximum_positive_u32":4294967295,)"
                      R"("sto_error_reaction":true})",
                      parameters);
    // Each number is whole and in range once read. 500.0 and 5e2 give 500, 429496729.5e1 gives
    // 4294967295, 6553500e-2 gives 65535, 0.000000001e9 gives 1, and -0, 0e5, -0.0 and 0e-400 all
    // give 0.
    parameters = with("SLSs",
                      R"([{"time_to_velocity_monitoring":65535,"velocity_limit_u32":500.0,)"
                      R"("time_for_velocity_in_limits":0e5,"sto_error_reaction":true},)"
                      R"({"time_to_velocity_monitoring":5e2,"velocity_limit_u32":429496729.5e1,)"
                      R"("time_for_velocity_in_limits":-0.0,"sto_error_reaction":false},)"
                      R"({"time_to_velocity_monitoring":6553500e-2,"velocity_limit_u32":0.000000001e9,)"
                      R"("time_for_velocity_in_limits":0e-400,"sto_error_reaction":false}])",
                      parameters);

    handle(apply(parameters));

    const auto& calls = service.calls();
    EXPECT_EQ(calls[1], "setSTOParameters(1, false, 0)");
    EXPECT_EQ(calls[2], "setSMSParameters(1, 4294967295, 0, true)");
    EXPECT_EQ(calls[6], "setSLSParameters(1, 65535, 500, 0, true)");
    EXPECT_EQ(calls[7], "setSLSParameters(2, 500, 4294967295, 0, false)");
    // Indexes 6 to 8 are the three SLS writes, after NMT, STO, SMS, two SDIs and one sleep.
    EXPECT_EQ(calls[8], "setSLSParameters(3, 65535, 1, 0, false)");
}

TEST_F(SafetyConfigurationEventsTest, ANumberThatDoesNotFitItsFieldIsRefusedBeforeTheFirstWrite) {
    struct Case {
        test::Parameters parameters;
        std::string text;
    };
    // shown is the number's text exactly as the request wrote it, not a reformatted value.
    const auto refused = [](const std::string& location, const std::string& shown) {
        return "Internal error: Value out of range : " + location + " = " + shown;
    };
    // Puts the number in the second SLS, so the location reads SLSs[1] and the valid first SLS
    // shows that nothing is written before every element has been checked.
    const auto secondSLSWith = [](const std::string& limit) {
        return with("SLSs", R"([{"time_to_velocity_monitoring":101,"velocity_limit_u32":501,)"
                            R"("time_for_velocity_in_limits":51,"sto_error_reaction":true},)"
                            R"({"time_to_velocity_monitoring":102,"velocity_limit_u32":)" +
                                limit + R"(,"time_for_velocity_in_limits":52,"sto_error_reaction":false}])");
    };
    // 70000 exceeds what time_to_velocity_monitoring takes, and 65535 is accepted above. 1e-400
    // and 4294967295.0000000000001 would round to in-range doubles, yet both are refused. The
    // 1e999 sits in a member the SLSa never uses, yet it is still refused at its own path.
    const Case cases[] = {
        {withMember("SLSs", "velocity_limit_u32", "-1"), refused("SLSs[0].velocity_limit_u32", "-1")},
        {withMember("SLSs", "velocity_limit_u32", "4294967546"),
         refused("SLSs[0].velocity_limit_u32", "4294967546")},
        {withMember("SLSs", "velocity_limit_u32", "499.99"), refused("SLSs[0].velocity_limit_u32", "499.99")},
        {secondSLSWith("-1"), refused("SLSs[1].velocity_limit_u32", "-1")},
        {withMember("SLSs", "time_to_velocity_monitoring", "70000"),
         refused("SLSs[0].time_to_velocity_monitoring", "70000")},
        {withMember("SLSs", "time_for_velocity_in_limits", "1e10"),
         refused("SLSs[0].time_for_velocity_in_limits", "1e10")},
        {withMember("SDIs", "velocity_zero_window_u32", "18446744073709551616"),
         refused("SDIs[0].velocity_zero_window_u32", "18446744073709551616")},
        // Judged as written, not as the double the library rounds it to.
        {secondSLSWith("1e-400"), refused("SLSs[1].velocity_limit_u32", "1e-400")},
        {secondSLSWith("-1e-400"), refused("SLSs[1].velocity_limit_u32", "-1e-400")},
        {secondSLSWith("0.5"), refused("SLSs[1].velocity_limit_u32", "0.5")},
        {secondSLSWith("4294967295.0000000000001"),
         refused("SLSs[1].velocity_limit_u32", "4294967295.0000000000001")},
        {secondSLSWith("4294967296e0"), refused("SLSs[1].velocity_limit_u32", "4294967296e0")},
        {secondSLSWith("-5e0"), refused("SLSs[1].velocity_limit_u32", "-5e0")},
        // Numbers beyond a double, named where they stand.
        {secondSLSWith("1e400"), refused("SLSs[1].velocity_limit_u32", "1e400")},
        {withMember("SDIs", "velocity_zero_window_u32", std::string(400, '9')),
         refused("SDIs[0].velocity_zero_window_u32", std::string(400, '9'))},
        {withMember("STO", "activate_sbc", "-1e400"), refused("STO.activate_sbc", "-1e400")},
        {with("SLSas", R"([{"a":[1,{"b":[2,1e999]}]}])"), refused("SLSas[0].a[1].b[1]", "1e999")},
        {withMember("STO", "activate_sbc", "-1"), refused("STO.activate_sbc", "-1")},
        {withMember("SMS", "velocity_maximum_positive_u32", "4294967296"),
         refused("SMS.velocity_maximum_positive_u32", "4294967296")},
        {withMember("SLSas", "time_for_negative_velocity_in_limits", "65536"),
         refused("SLSas[0].time_for_negative_velocity_in_limits", "65536")},
        {withMember("SLSas", "negative_velocity_limit_u32", "-5"),
         refused("SLSas[0].negative_velocity_limit_u32", "-5")},
    };
    for (const auto& c : cases) {
        const auto outcome = run(apply(c.parameters));
        EXPECT_EQ(outcome.failure, c.text);
        // A range refusal also comes after NMT 128 and before any write.
        EXPECT_EQ(outcome.calls, Strings{"sendNMTCommand(128)"}) << c.text;
        EXPECT_EQ(outcome.sent, 0u) << c.text;
    }
}

TEST_F(SafetyConfigurationEventsTest, AsManyFunctionsAsTheDriveHasAreAccepted) {
    // SLSas is replaced inside the request that already has eight SLSs, so one request carries
    // eight of each.
    handle(apply(with("SLSas", repeated("SLSas", 8), with("SLSs", repeated("SLSs", 8)))));

    const auto& calls = service.calls();
    // Elements copied from SLS1 are still written under their position, 8 for the last.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setSLSParameters(8, 101, 501, 51, true)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setSLSaParameters(8, 1, 2, 3, 4, 5, 6, true)"),
              calls.end());
    EXPECT_EQ(calls.back(), "sendNMTCommand(129)");
}

}  // namespace
}  // namespace qor::config_server
