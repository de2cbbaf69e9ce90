/*
 * End-to-end tests of reading and applying the drive's safety configuration through the service's
 * WebSocket events. Small builders derive each safety function's JSON from a number, so every
 * function of an apply differs and can be traced in the read that follows. applyParameters
 * assembles the text parameters of devices.applySafetyConfiguration, and withPart swaps one of
 * them for a faulty text. The fixture starts a ready service and connects one client per test.
 * Each test then checks the feedback of an apply, the configuration read back, and single object
 * values fetched with canopen.getValue.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "e2e/Envelope.hpp"
#include "e2e/EventCall.hpp"
#include "e2e/ServiceFixture.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {
namespace {

using nlohmann::json;

json sdi(int window) {
    return {{"velocity_zero_window_u32", window}};
}

// Each field is offset by number, so the eight functions of one apply differ from one another and
// from the fresh drive's 100, 500, 50 and true; only even numbers set sto_error_reaction. Example:
// sls(8) gives 118, 608, 68 and true.
json sls(int number) {
    return {{"time_to_velocity_monitoring", 110 + number},
            {"velocity_limit_u32", 600 + number},
            {"time_for_velocity_in_limits", 60 + number},
            {"sto_error_reaction", number % 2 == 0}};
}

// Example: slsa(2) gives 12, 22, 32, 42, 52 and 62, which is why the read-back test expects 52 for
// the negative velocity limit of SLSa 2.
json slsa(int number) {
    return {{"time_to_positive_velocity_monitoring", 10 + number},
            {"positive_velocity_limit_u32", 20 + number},
            {"time_for_positive_velocity_in_limits", 30 + number},
            {"time_to_negative_velocity_monitoring", 40 + number},
            {"negative_velocity_limit_u32", 50 + number},
            {"time_for_negative_velocity_in_limits", 60 + number},
            {"sto_error_reaction", false}};
}

// The seven parts of an apply, each value the JSON text of its part.
Parameters applyParameters(const json& sdis, const json& slss, int activateSbc = 2) {
    // The SMS positive maximum 4000000000 lies beyond a signed 32-bit int, so the apply must carry
    // the whole unsigned 32-bit range. SLSas always holds two functions and SBCs none.
    const json parts = {
        {"STO", {{"restart_acknowledge_behavior", true}, {"activate_sbc", activateSbc}}},
        {"SMS",
         {{"velocity_maximum_positive_u32", 4000000000u},
          {"velocity_maximum_negative_u32", 2500},
          {"sto_error_reaction", false}}},
        {"SDIs", sdis},
        {"SLSs", slss},
        {"SLSas", json::array({slsa(1), slsa(2)})},
        {"SBCs", json::array()},
    };
    Parameters parameters;
    // items() of a plain json object visits keys in sorted order, not as written here, so the
    // parameters come in that order, with the brake presence, a bare text, added last.
    for (const auto& [key, part] : parts.items()) {
        parameters.emplace_back(key, part.dump());
    }
    parameters.emplace_back("external_brake_presence", "true");
    return parameters;
}

// The parameters with the text of one part replaced.
Parameters withPart(Parameters parameters, const std::string& key, const std::string& text) {
    // Every parameter of that name is changed, and a key that is not present leaves the list as it
    // was.
    for (auto& [name, value] : parameters) {
        if (name == key) {
            value = text;
        }
    }
    return parameters;
}

// The text of an "SLSs" part of one function whose velocity limit is the given JSON text.
std::string slsWithLimit(const std::string& limit) {
    // The limit is spliced in as raw text, so it can be JSON of another type or a number the
    // parser cannot hold.
    return R"([{"time_to_velocity_monitoring":111,"velocity_limit_u32":)" + limit +
           R"(,"time_for_velocity_in_limits":61,"sto_error_reaction":false}])";
}

// The text of an "SLSs" part of two functions whose second one's velocity limit is the given JSON text.
std::string secondSlsWithLimit(const std::string& limit) {
    // substr(1) drops the opening '[' of the one-function text so that both functions share one
    // array; the first is a well-formed sls(1), so any fault is reported at index 1.
    return "[" + sls(1).dump() + "," + slsWithLimit(limit).substr(1);
}

// Builds the JSON library's message for a type mismatch, with the member's location prefixed as
// the service reports it.
std::string typeError(const std::string& location, const std::string& expected, const std::string& found) {
    return location + ": [json.exception.type_error.302] type must be " + expected + ", but is " + found;
}

class SafetyConfigurationServiceTest : public ServiceFixture {
protected:
    // A failed connect is a fatal failure in SetUp, so the test body is then skipped.
    void SetUp() override {
        startReady();
        ASSERT_TRUE(client.connect("127.0.0.1", port));
    }

    // Static and given the client, so it can also read through a second connection, as the restart
    // test does.
    static json read(WsClient& on) { return call(on, "devices.getSafetyConfiguration"); }

    json apply(const Parameters& parameters) {
        return call(client, "devices.applySafetyConfiguration", parameters);
    }

    std::string value(const std::string& address) {
        // The getValue feedback carries the object's value as text in its message.
        return call(client, "canopen.getValue", Parameters{{"address", address}})["message"];
    }

    WsClient client;
};

TEST_F(SafetyConfigurationServiceTest, TheReadShowsEveryFunctionOfTheDrive) {
    const auto reply = read(client);

    EXPECT_EQ(reply["eventType"], "devices.getSafetyConfiguration");
    EXPECT_EQ(reply["eventId"], "e2e");
    // The fresh drive holds two SDIs, eight SLSs, eight SLSas and three SBCs, with ids numbered
    // from 1, and an SBU member that applyParameters never sends.
    json expected = {
        {"external_brake_presence", false},
        {"STO", {{"restart_acknowledge_behavior", false}, {"activate_sbc", 0}, {"id", "STO1"}}},
        {"SMS",
         {{"velocity_maximum_positive_u32", 3000},
          {"velocity_maximum_negative_u32", 3000},
          {"sto_error_reaction", true},
          {"id", "SMS1"}}},
        {"SDIs", json::array()},
        {"SLSs", json::array()},
        {"SLSas", json::array()},
        {"SBU", {{"safe_brake_unlock", false}}},
        {"SBCs", json::array()},
    };
    for (int id = 1; id <= 2; ++id) {
        expected["SDIs"].push_back({{"velocity_zero_window_u32", 10}, {"id", "SDI" + std::to_string(id)}});
    }
    for (int id = 1; id <= 8; ++id) {
        expected["SLSs"].push_back({{"time_to_velocity_monitoring", 100},
                                    {"velocity_limit_u32", 500},
                                    {"time_for_velocity_in_limits", 50},
                                    {"sto_error_reaction", true},
                                    {"id", "SLS" + std::to_string(id)}});
        expected["SLSas"].push_back({{"time_to_positive_velocity_monitoring", 100},
                                     {"positive_velocity_limit_u32", 500},
                                     {"time_for_positive_velocity_in_limits", 50},
                                     {"time_to_negative_velocity_monitoring", 100},
                                     {"negative_velocity_limit_u32", 500},
                                     {"time_for_negative_velocity_in_limits", 50},
                                     {"sto_error_reaction", true},
                                     {"id", "SLSa" + std::to_string(id)}});
    }
    for (int id = 1; id <= 3; ++id) {
        expected["SBCs"].push_back({{"brake_time_delay", 200}, {"id", "SBC" + std::to_string(id)}});
    }
    EXPECT_EQ(withoutHeader(reply), expected);
}

TEST_F(SafetyConfigurationServiceTest, AnAppliedConfigurationIsStoredAndReadBackAfterTheReset) {
    json slss = json::array();
    for (int number = 1; number <= 8; ++number) {
        slss.push_back(sls(number));
    }

    // Two SDIs with windows 21 and 22 and all eight SLSs, each distinct, with activate_sbc left at
    // its default of 2.
    const auto feedback = apply(applyParameters(json::array({sdi(21), sdi(22)}), slss));

    // Success is progress 1, error 0 and an empty message.
    EXPECT_EQ(feedback["progress"], 1.0) << feedback.dump();
    EXPECT_EQ(feedback["error"], 0);
    EXPECT_EQ(feedback["message"], "");
    // The reset has reloaded what the drive stored.
    const auto configuration = withoutHeader(read(client));
    EXPECT_EQ(configuration["external_brake_presence"], true);
    EXPECT_EQ(configuration["STO"],
              json({{"restart_acknowledge_behavior", true}, {"activate_sbc", 2}, {"id", "STO1"}}));
    EXPECT_EQ(configuration["SMS"], json({{"velocity_maximum_positive_u32", 4000000000u},
                                          {"velocity_maximum_negative_u32", 2500},
                                          {"sto_error_reaction", false},
                                          {"id", "SMS1"}}));
    for (int number = 1; number <= 8; ++number) {
        auto expected = sls(number);
        expected["id"] = "SLS" + std::to_string(number);
        EXPECT_EQ(configuration["SLSs"][number - 1], expected);
    }
    auto second = slsa(2);
    second["id"] = "SLSa2";
    EXPECT_EQ(configuration["SLSas"][1], second);
    // Only two SLSas are sent, so the third keeps the fresh drive's 500 from the read test.
    EXPECT_EQ(configuration["SLSas"][2]["positive_velocity_limit_u32"], 500) << "not in the request";
    EXPECT_EQ(configuration["SDIs"][1]["velocity_zero_window_u32"], 22);

    // Each value traces back to the request: activate_sbc 2, the SMS maximum, the window of
    // sdi(22), 60 + 8 from sls(8) and 50 + 2 from slsa(2); the brake, sent as true, reads as 1.
    EXPECT_EQ(value("0x27000208"), "2");           // STO activate SBC
    EXPECT_EQ(value("0x27100120"), "4000000000");  // SMS velocity maximum positive
    EXPECT_EQ(value("0x27210020"), "22");          // SDI 2 velocity zero window
    EXPECT_EQ(value("0x27370310"), "68");          // SLS 8 time for velocity in limits
    EXPECT_EQ(value("0x27410520"), "52");          // SLSa 2 negative velocity limit
    EXPECT_EQ(value("0x27600001"), "1");           // external brake
}

TEST_F(SafetyConfigurationServiceTest, RefusedRequestsLeaveTheStoredConfigurationAsItWas) {
    // Sets a known stored state, activate_sbc 1 and windows 21 and 22, which the refused applies
    // below would change to 3 and to 31 and 32.
    const auto stored = apply(applyParameters(json::array({sdi(21), sdi(22)}), json::array(), 1));
    ASSERT_EQ(stored["error"], 0) << stored.dump();
    const auto before = withoutHeader(read(client));
    ASSERT_EQ(before["STO"]["activate_sbc"], 1);

    // Three SDIs where the drive has two is refused as a parsing error, and the checks after it
    // show that neither STO nor the first SDI was written.
    const auto tooMany = apply(applyParameters(json::array({sdi(31), sdi(32), sdi(33)}), json::array(), 3));
    EXPECT_EQ(tooMany["message"], "Parsing error: Invalid number of safety functions");
    EXPECT_EQ(value("0x27000208"), "1") << "refused before any write";
    EXPECT_EQ(value("0x27200020"), "21");

    json incomplete = sls(1);
    incomplete.erase("time_for_velocity_in_limits");
    // The missing member reads as null and fails the number conversion. The message carries the
    // member's path and is prefixed 'Internal error: ', unlike the count refusal above.
    const auto failed = apply(applyParameters(json::array({sdi(31), sdi(32)}), json::array({incomplete}), 3));
    EXPECT_EQ(failed["message"],
              "Internal error: " + typeError("SLSs[0].time_for_velocity_in_limits", "number", "null"));
    EXPECT_EQ(failed["error"], 1);
    EXPECT_EQ(value("0x27000208"), "1") << "refused before any write";
    EXPECT_EQ(value("0x27210020"), "22");

    // A second service process with its own client must read exactly the configuration from before
    // the refused applies, so none of them reached what the drive keeps.
    ServiceProcess restarted(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
    WsClient again;
    ASSERT_TRUE(restartOnStoredState(restarted, again));
    EXPECT_EQ(withoutHeader(read(again)), before);
}

// The JSON library quotes what it last read byte by byte, here the first half of the "é".
TEST_F(SafetyConfigurationServiceTest, AFailureTextThatCutsACharacterIsAnsweredOnTheOpenConnection) {
    Parameters parameters = applyParameters(json::array(), json::array());
    for (auto& [key, text] : parameters) {
        if (key == "STO") {
            // Only STO is made unreadable, a lone non-ASCII character, so the parse fails at its
            // first byte.
            text = "\xC3\xA9";
        }
    }
    const auto failed = apply(parameters);
    EXPECT_EQ(
        failed["message"],
        "Internal error: STO: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error "
        "while parsing value - invalid literal; last read: '\xC3\x83'");
    // 0 is the fresh drive's activate_sbc, so the failed apply wrote nothing, not even the parts
    // sorted before STO.
    EXPECT_EQ(value("0x27000208"), "0");
}

// Each apply would change every part of the drive, SMS included, had it written its first parts.
TEST_F(SafetyConfigurationServiceTest, EachFaultIsRefusedBeforeAnyWrite) {
    const auto before = withoutHeader(read(client));
    const Parameters changing = applyParameters(json::array({sdi(31), sdi(32)}), json::array({sls(1)}), 3);
    // The valid SMS text, kept so that the NUL cases can append bytes after a complete JSON
    // object.
    const std::string sms = std::find_if(changing.begin(), changing.end(), [](const auto& part) {
                                return part.first == "SMS";
                            })->second;
    json incomplete = sls(2);
    incomplete.erase("time_for_velocity_in_limits");
    // 70000 exceeds 65535, the largest 16-bit unsigned value, and is expected to be refused as out
    // of range.
    json beyond16Bits = sls(2);
    beyond16Bits["time_to_velocity_monitoring"] = 70000;
    // A range failure echoes the member's path and its number exactly as sent, such as '1e400' or
    // all 400 digits, never a converted value.
    const auto outOfRange = [](const std::string& shown) { return "Value out of range : " + shown; };
    // key names the parameter replaced in changing, text is its new text, and message is the
    // expected feedback after 'Internal error: '. The NUL texts are built with explicit lengths
    // because a plain literal would end at the NUL; their expected offset is the length of the
    // valid SMS text, where the NUL sits.
    struct Case {
        std::string key;
        std::string text;
        std::string message;
    };
    // The cases cover a limit of each non-number JSON type, numbers that overflow, underflow to
    // zero or are not whole, a missing member, malformed JSON, a part of the wrong JSON type, a
    // NUL after valid SMS text, brake texts that are not booleans, and values outside a field's
    // range. Where sls(1) comes first, the fault is named at index 1, showing that checks reach
    // past the first function.
    const Case cases[] = {
        {"SLSs", slsWithLimit(R"("600")"), typeError("SLSs[0].velocity_limit_u32", "number", "string")},
        {"SLSs", slsWithLimit("null"), typeError("SLSs[0].velocity_limit_u32", "number", "null")},
        {"SLSs", slsWithLimit("[600]"), typeError("SLSs[0].velocity_limit_u32", "number", "array")},
        {"SLSs", slsWithLimit(R"({"u32":600})"), typeError("SLSs[0].velocity_limit_u32", "number", "object")},
        {"SLSs", slsWithLimit("true"), typeError("SLSs[0].velocity_limit_u32", "number", "boolean")},
        {"SLSs", secondSlsWithLimit("1e400"), outOfRange("SLSs[1].velocity_limit_u32 = 1e400")},
        {"SLSs", slsWithLimit(std::string(400, '6')),
         outOfRange("SLSs[0].velocity_limit_u32 = " + std::string(400, '6'))},
        {"SLSs", secondSlsWithLimit("18446744073709551616"),
         outOfRange("SLSs[1].velocity_limit_u32 = 18446744073709551616")},
        {"SLSs", secondSlsWithLimit("1e-400"), outOfRange("SLSs[1].velocity_limit_u32 = 1e-400")},
        {"SLSs", secondSlsWithLimit("-1e-400"), outOfRange("SLSs[1].velocity_limit_u32 = -1e-400")},
        {"SLSs", secondSlsWithLimit("0.5"), outOfRange("SLSs[1].velocity_limit_u32 = 0.5")},
        {"SLSs", json::array({sls(1), incomplete}).dump(),
         typeError("SLSs[1].time_for_velocity_in_limits", "number", "null")},
        {"SLSs", "[{",
         "SLSs: [json.exception.parse_error.101] parse error at line 1, column 3: syntax error while parsing "
         "object key - unexpected end of input; expected string literal"},
        {"SLSs", sls(1).dump(), typeError("SLSs", "array", "object")},
        {"SLSas", "5", typeError("SLSas", "array", "number")},
        {"SDIs", "null", typeError("SDIs", "array", "null")},
        {"SLSs", "null", typeError("SLSs", "array", "null")},
        {"SLSas", "null", typeError("SLSas", "array", "null")},
        {"SMS", sms + std::string("\0 not JSON {", 13),
         "SMS: unexpected U+0000 at offset " + std::to_string(sms.size())},
        {"SMS", sms + std::string(1, '\0'), "SMS: unexpected U+0000 at offset " + std::to_string(sms.size())},
        {"external_brake_presence", "yes", outOfRange("external_brake_presence = yes")},
        {"external_brake_presence", std::string("tr\0ue", 5),
         outOfRange(std::string("external_brake_presence = tr\0ue", 31))},
        {"SLSs", slsWithLimit("-1"), outOfRange("SLSs[0].velocity_limit_u32 = -1")},
        {"SLSs", slsWithLimit("4294967546"), outOfRange("SLSs[0].velocity_limit_u32 = 4294967546")},
        {"SLSs", slsWithLimit("499.99"), outOfRange("SLSs[0].velocity_limit_u32 = 499.99")},
        {"SLSs", json::array({sls(1), beyond16Bits}).dump(),
         outOfRange("SLSs[1].time_to_velocity_monitoring = 70000")},
        {"SDIs", R"([{"velocity_zero_window_u32":1e10}])",
         outOfRange("SDIs[0].velocity_zero_window_u32 = 1e10")},
    };
    // Comparing the whole read with before after each case shows that no part was written; error 1
    // with the full message shows that it was this fault that refused the apply.
    for (const auto& c : cases) {
        const auto feedback = apply(withPart(changing, c.key, c.text));
        EXPECT_EQ(feedback["error"], 1) << c.message;
        EXPECT_EQ(feedback["message"], "Internal error: " + c.message);
        EXPECT_EQ(withoutHeader(read(client)), before) << c.message;
    }
}

// What the read answers is applied as it stands, and the numbers may be written in any JSON form.
TEST_F(SafetyConfigurationServiceTest, TheReadAppliesBackAndWholeNumbersMayHaveAFractionOrExponent) {
    const auto configuration = withoutHeader(read(client));
    Parameters parameters;
    // The read's own JSON, id members included, goes back as each part's text; SBU is not sent.
    for (const char* key : {"STO", "SMS", "SDIs", "SLSs", "SLSas", "SBCs"}) {
        parameters.emplace_back(key, configuration[key].dump());
    }
    parameters.emplace_back("external_brake_presence",
                            configuration["external_brake_presence"] == true ? "true" : "false");
    expectSuccess(apply(parameters));
    // Applying the read unchanged must leave the next read unchanged.
    EXPECT_EQ(withoutHeader(read(client)), configuration);

    // 6.02e2 and 603.000 are whole numbers written with an exponent and with a fraction; both are
    // stored as plain integers, whereas 0.5 and 499.99 are refused in the fault test.
    expectSuccess(apply(withPart(parameters, "SLSs", secondSlsWithLimit("6.02e2"))));
    EXPECT_EQ(value("0x27310220"), "602");  // SLS 2 velocity limit
    expectSuccess(apply(withPart(parameters, "SLSs", secondSlsWithLimit("603.000"))));
    EXPECT_EQ(value("0x27310220"), "603");
}

// Each apply changes the brake presence from what the one before left.
TEST_F(SafetyConfigurationServiceTest, TheBrakeTextIsABooleanInAnyCase) {
    // Digits and booleans in any letter case are accepted; starting from the fresh drive's false,
    // each case flips the value, so a read that kept the old one would fail.
    const std::pair<std::string, bool> cases[] = {
        {"1", true}, {"0", false}, {"TRUE", true}, {"False", false}};
    for (const auto& [text, presence] : cases) {
        // Every case sends the same other parts, so only the brake text varies from one apply to
        // the next.
        const auto parameters = applyParameters(json::array(), json::array());
        expectSuccess(apply(withPart(parameters, "external_brake_presence", text)));
        EXPECT_EQ(withoutHeader(read(client))["external_brake_presence"], presence) << text;
    }
}

}  // namespace
}  // namespace qor::config_server::test
