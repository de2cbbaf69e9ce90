/*
 * End-to-end tests that start the service on the bundled drive, connect one WebSocket client and
 * check the identity, the reads and the applies of device settings, velocity mode and PID profile.
 * Each exchange sends one event in an envelope, waits for the next message and masks its
 * timestamp, so answers can be compared as exact text or as parsed JSON. Applies are checked
 * twice: through the matching get event and through raw object reads with canopen.getValue.
 * Refused applies must leave the earlier reads unchanged. A subclass starts the service with a
 * failing store step, set up before the base SetUp runs.
 */
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "e2e/Envelope.hpp"
#include "e2e/EventCall.hpp"
#include "e2e/ServiceFixture.hpp"
#include "support/Timestamps.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {
namespace {

using nlohmann::json;

// Every value except derivative differs from the drive's defaults read in
// TheReadsOfTheBundledDrive (1000, 10, 0, 50, 5), so a stored profile can be told apart from the
// defaults.
const Parameters PID_PROFILE{{"proportional", "1200"},
                             {"integral", "15"},
                             {"derivative", "0"},
                             {"integral_anti_windup_time_constant", "60"},
                             {"derivative_filter_time_constant", "7"}};

// The position in this list is used as an index below: position 7 is
// velocity_quick_stop_delta_time, the value that two cases replace.
const Parameters VELOCITY_MODE{{"velocity_min_amount", "10"},
                               {"velocity_max_amount", "2500"},
                               {"velocity_acceleration_delta_speed", "400"},
                               {"velocity_acceleration_delta_time", "2"},
                               {"velocity_deceleration_delta_speed", "450"},
                               {"velocity_deceleration_delta_time", "3"},
                               {"velocity_quick_stop_delta_speed", "900"},
                               {"velocity_quick_stop_delta_time", "4"}};

// Positions 2, 3 and 4 are can_alim, can_io_alim and polarity, which settingsOf rewrites. The
// wheel diameter of 999 never shows in a read, which stays at 150.
const Parameters DEVICE_SETTINGS{{"gear_ratio_motor_revolutions", "7"},
                                 {"gear_ratio_shaft_revolutions", "3"},
                                 {"can_alim", "0"},
                                 {"can_io_alim", "1"},
                                 {"polarity", "1"},
                                 {"wheel_diameter", "999"}};

// The parameters are taken by value, so the shared constants are never altered. The position
// follows the order written, so withValue(DEVICE_SETTINGS, 1, "3abc") replaces
// gear_ratio_shaft_revolutions.
Parameters withValue(Parameters parameters, std::size_t position, const std::string& value) {
    parameters[position].second = value;
    return parameters;
}

// The bundled drive and catalogue, through the service binary.
class IdentityAndSettingsEventsTest : public ServiceFixture {
protected:
    // The service must be started and ready before the client connects; ASSERT_TRUE ends the
    // setup, and so the test, if no connection is made.
    void SetUp() override {
        startReady();
        ASSERT_TRUE(client.connect("127.0.0.1", port));
    }

    // The next answer's text, its well-formed timestamp masked.
    std::string receive() {
        const auto message = client.receive();
        // On a missing answer the failure is recorded and "{}" is returned, so callers that parse
        // it still get an empty object and the test runs on to report its other checks.
        if (!message) {
            ADD_FAILURE() << "no answer";
            return "{}";
        }
        // The timestamp changes on each run, so it is replaced with "<time>" to let whole answers
        // be compared as exact strings.
        return maskedTimestamps(message->data, "<time>");
    }

    std::string exchange(const std::string& eventJson) {
        // Each exchange sends exactly one event and takes the next message as its answer, which
        // relies on the service answering events in the order they are sent.
        client.sendText(envelope({eventJson}));
        return receive();
    }

    json call(const std::string& type) { return json::parse(exchange(eventJson(type, "id"))); }
    json apply(const std::string& type, const Parameters& parameters) {
        return json::parse(exchange(eventJson(type, "id", parameters)));
    }
    std::string getValue(const std::string& address) {
        // Takes the answer's "message" field, which holds the object's value as text, so the
        // checks compare strings such as "7".
        return json::parse(exchange(eventJson("canopen.getValue", "id", {{"address", address}})))["message"];
    }

    WsClient client;
};

TEST_F(IdentityAndSettingsEventsTest, TheIdentityOfTheBundledDrive) {
    // The whole answer is compared as text, so field order, headerId and eventId must match
    // exactly, not only the values.
    EXPECT_EQ(
        exchange(eventJson("devices", "first")),
        R"({"headerId":0,"timestamp":"<time>","version":"1.0.0","eventType":"devices","eventId":"first",)"
        R"("devices":[{"vendor_id":2620,"product_code":3,"revision_number":131072,)"
        R"("raw_serial_number":524953539,"serial_number":"15330SC963A10","product_id":"RVQ-S40",)"
        R"("product_ref":"VK-RVQ-40S","sw_version":"1.4.2","hw_id":"12A","thumbnail_name":"rvq_s40.png"}]})");
}

TEST_F(IdentityAndSettingsEventsTest, TheReadsOfTheBundledDrive) {
    // One envelope carries three events. The expected headerIds 0, 1 and 2 follow the order of the
    // events in that envelope.
    client.sendText(
        envelope({eventJson("devices.getConfiguration", "a"), eventJson("devices.getPIDProfile", "b"),
                  eventJson("devices.getVelocityMode", "c")}));
    // Elements of a braced list are evaluated left to right, so the three receive() calls take the
    // answers in arrival order.
    const std::vector<std::string> answers{receive(), receive(), receive()};
    // The drive's gear ratio is 1/1, so the product's 21/2 is shown.
    EXPECT_EQ(
        answers[0],
        R"({"headerId":0,"timestamp":"<time>","version":"1.0.0","eventType":"devices.getConfiguration",)"
        R"("eventId":"a","ratio":10,"gear_ratio_motor_revolutions":21,"gear_ratio_shaft_revolutions":2,)"
        R"("polarity":false,"can_alim":true,"can_io_alim":true,"wheel_diameter":150})");
    EXPECT_EQ(answers[1],
              R"({"headerId":1,"timestamp":"<time>","version":"1.0.0","eventType":"devices.getPIDProfile",)"
              R"("eventId":"b","proportional":1000,"integral":10,"derivative":0,)"
              R"("integral_anti_windup_time_constant":50,"derivative_filter_time_constant":5})");
    EXPECT_EQ(answers[2],
              R"({"headerId":2,"timestamp":"<time>","version":"1.0.0","eventType":"devices.getVelocityMode",)"
              R"("eventId":"c","velocity_max_amount":3000,"velocity_min_amount":0,)"
              R"("velocity_acceleration_delta_speed":1000,"velocity_acceleration_delta_time":1,)"
              R"("velocity_deceleration_delta_speed":1000,"velocity_deceleration_delta_time":1,)"
              R"("velocity_quick_stop_delta_time":1,"velocity_quick_stop_delta_speed":1000})");
}

TEST_F(IdentityAndSettingsEventsTest, TheDeviceSettingsAreStoredUntilTheDefaultsAreRestored) {
    // The apply carries motor 7 over shaft 3; the raw reads below show those two values and the
    // supply flags at their object addresses.
    expectSuccess(apply("devices.applyConfiguration", DEVICE_SETTINGS));
    // The wheel diameter is the product's, whatever the apply carried.
    EXPECT_EQ(withoutHeader(call("devices.getConfiguration")),
              json::parse(R"({"ratio":10,"gear_ratio_motor_revolutions":7,"gear_ratio_shaft_revolutions":3,)"
                          R"("polarity":true,"can_alim":false,"can_io_alim":true,"wheel_diameter":150})"));
    EXPECT_EQ(getValue("0x60910120"), "7");
    EXPECT_EQ(getValue("0x60910220"), "3");
    EXPECT_EQ(getValue("0x20100101"), "0");
    EXPECT_EQ(getValue("0x20100201"), "1");
    // With polarity set to 1 this object reads 192; after the restore it reads 0.
    EXPECT_EQ(getValue("0x607E0008"), "192");

    // After the restore, the read shows the product's ratio of 21 over 2 again. Meanwhile the
    // drive's motor revolutions object reads 1, as the comment in TheReadsOfTheBundledDrive
    // explains.
    expectSuccess(json::parse(exchange(eventJson("devices.restoreConfiguration", "id"))));
    EXPECT_EQ(withoutHeader(call("devices.getConfiguration")),
              json::parse(R"({"ratio":10,"gear_ratio_motor_revolutions":21,"gear_ratio_shaft_revolutions":2,)"
                          R"("polarity":false,"can_alim":true,"can_io_alim":true,"wheel_diameter":150})"));
    EXPECT_EQ(getValue("0x60910120"), "1");
    EXPECT_EQ(getValue("0x607E0008"), "0");
}

TEST_F(IdentityAndSettingsEventsTest, TheVelocityModeIsStoredWithItsFactorsAndSurvivesARestart) {
    // A factor that no reply shows: the read keeps it and the apply writes it back.
    EXPECT_EQ(json::parse(exchange(eventJson("canopen.setValue", "id",
                                             {{"address", "0x604B0110"}, {"value", "-3"}})))["error"],
              0);
    // This read runs after the factor is written and before the apply, so the kept factor is the
    // -3 just set.
    call("devices.getVelocityMode");
    expectSuccess(apply("devices.applyVelocityMode", VELOCITY_MODE));
    const json stored = json::parse(
        R"({"velocity_max_amount":2500,"velocity_min_amount":10,"velocity_acceleration_delta_speed":400,)"
        R"("velocity_acceleration_delta_time":2,"velocity_deceleration_delta_speed":450,)"
        R"("velocity_deceleration_delta_time":3,"velocity_quick_stop_delta_time":4,)"
        R"("velocity_quick_stop_delta_speed":900})");
    EXPECT_EQ(withoutHeader(call("devices.getVelocityMode")), stored);
    EXPECT_EQ(getValue("0x60460120"), "10");
    EXPECT_EQ(getValue("0x60460220"), "2500");
    EXPECT_EQ(getValue("0x60480210"), "2");
    EXPECT_EQ(getValue("0x604A0120"), "900");
    // After the apply the factor still reads -3, which shows the apply wrote back the value the
    // read kept rather than some other value.
    EXPECT_EQ(getValue("0x604B0110"), "-3");

    // The client is closed before the restart. The mode read afterwards must equal the one stored,
    // so the apply persisted rather than only changing live values.
    client.close();
    EXPECT_EQ(withoutHeader(json::parse(answerAfterRestart("devices.getVelocityMode"))), stored);
}

TEST_F(IdentityAndSettingsEventsTest, ThePIDProfileIsStoredAndReset) {
    expectSuccess(apply("devices.applyPIDProfile", PID_PROFILE));
    EXPECT_EQ(withoutHeader(call("devices.getPIDProfile")),
              json::parse(R"({"proportional":1200,"integral":15,"derivative":0,)"
                          R"("integral_anti_windup_time_constant":60,"derivative_filter_time_constant":7})"));
    EXPECT_EQ(getValue("0x21000120"), "1200");
    EXPECT_EQ(getValue("0x21000320"), "0");
    EXPECT_EQ(getValue("0x21000520"), "7");
}

TEST_F(IdentityAndSettingsEventsTest, ValuesThatDoNotFitTheirFieldAreRefusedAndTheDriveKeepsItsSettings) {
    // These baselines are taken before any refused apply, so the final comparisons show that
    // nothing changed.
    const json profile = withoutHeader(call("devices.getPIDProfile"));
    const json velocityMode = withoutHeader(call("devices.getVelocityMode"));
    struct Case {
        std::string type;
        Parameters parameters;
        std::string text;
    };
    // -1 is below zero and 4294967296 is one past the 32-bit unsigned range; both are refused with
    // the value echoed back.
    auto negative = PID_PROFILE;
    negative[0].second = "-1";
    auto wide = PID_PROFILE;
    wide[0].second = "4294967296";
    auto longQuickStop = VELOCITY_MODE;
    // 65537 is one past 65536, which itself exceeds the 16-bit unsigned range. The case expects it
    // refused, and the check at the end confirms the quick stop delta time still reads the default
    // 1.
    longQuickStop[7].second = "65537";
    const Case cases[] = {
        {"devices.applyPIDProfile", negative, "Internal error: Value out of range : -1"},
        {"devices.applyPIDProfile", wide, "Internal error: Value out of range : 4294967296"},
        {"devices.applyVelocityMode", longQuickStop, "Internal error: Value out of range : 65537"},
    };
    for (const auto& c : cases) {
        const auto feedback = apply(c.type, c.parameters);
        EXPECT_EQ(feedback["error"], 1) << c.text;
        EXPECT_EQ(feedback["message"], c.text);
    }
    EXPECT_EQ(withoutHeader(call("devices.getPIDProfile")), profile);
    EXPECT_EQ(withoutHeader(call("devices.getVelocityMode")), velocityMode);
    // This raw read shows that the refused velocity apply wrote none of its earlier values either;
    // 1 is the default the reads show.
    EXPECT_EQ(getValue("0x604A0210"), "1") << "the quick stop delta time";
}

TEST_F(IdentityAndSettingsEventsTest, ARefusedApplyWritesNothing) {
    const json settings = withoutHeader(call("devices.getConfiguration"));
    const json profile = withoutHeader(call("devices.getPIDProfile"));
    const json velocityMode = withoutHeader(call("devices.getVelocityMode"));
    auto changedProfile = PID_PROFILE;
    // The integral is changed so that each PID case carries at least one value that differs from
    // the stored profile ahead of or beside the refused one.
    changedProfile[1].second = "99";
    struct Case {
        std::string type;
        Parameters parameters;
        std::string text;
    };
    // Each apply changes its first values, and one later value is refused.
    const Case cases[] = {
        {"devices.applyConfiguration", withValue(DEVICE_SETTINGS, 1, "3abc"), "Internal error: stoul"},
        {"devices.applyConfiguration", withValue(DEVICE_SETTINGS, 4, "yes"),
         "Internal error: Value out of range : yes"},
        {"devices.applyConfiguration", withValue(DEVICE_SETTINGS, 3, "4294967296"),
         "Internal error: Value out of range : 4294967296"},
        {"devices.applyPIDProfile", withValue(changedProfile, 0, "12abc"), "Internal error: stoul"},
        {"devices.applyPIDProfile", withValue(changedProfile, 4, "7 "), "Internal error: stoul"},
        {"devices.applyVelocityMode", withValue(VELOCITY_MODE, 7, "4.0"), "Internal error: stoul"},
    };
    for (const auto& c : cases) {
        const auto feedback = apply(c.type, c.parameters);
        EXPECT_EQ(feedback["message"], c.text) << c.type;
        EXPECT_EQ(feedback["error"], 1) << c.type;
    }
    // The checks run after all six refusals. The motor revolutions value of 7 and the CAN supply
    // value of 0, which come ahead of the refused entries in DEVICE_SETTINGS, must not have been
    // written.
    EXPECT_EQ(withoutHeader(call("devices.getConfiguration")), settings);
    EXPECT_EQ(getValue("0x60910120"), "1") << "the motor revolutions";
    EXPECT_EQ(getValue("0x20100101"), "1") << "the CAN supply";
    EXPECT_EQ(withoutHeader(call("devices.getPIDProfile")), profile);
    EXPECT_EQ(withoutHeader(call("devices.getVelocityMode")), velocityMode);
}

TEST_F(IdentityAndSettingsEventsTest, TheSettingsAreOneOrTrueAndZeroOrFalseInAnyCase) {
    // Replaces the three flags at positions 2, 3 and 4 and leaves the gear and wheel values as in
    // DEVICE_SETTINGS.
    const auto settingsOf = [](const std::string& canSupply, const std::string& canIoSupply,
                               const std::string& polarity) {
        auto parameters = DEVICE_SETTINGS;
        parameters[2].second = canSupply;
        parameters[3].second = canIoSupply;
        parameters[4].second = polarity;
        return parameters;
    };
    // Reads the three flags in the order can_alim, can_io_alim, polarity, matching the order of
    // settingsOf's arguments.
    const auto shown = [&] {
        const json settings = call("devices.getConfiguration");
        return std::vector<bool>{settings["can_alim"], settings["can_io_alim"], settings["polarity"]};
    };
    // The drive starts with both supplies on and the polarity off; each apply turns all three over.
    expectSuccess(apply("devices.applyConfiguration", settingsOf("0", "False", "true")));
    // The spellings "0", "False" and "true" are read as false, false and true, so the flags accept
    // 0, 1, true and false in any letter case.
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(getValue("0x607E0008"), "192") << "the polarity";
    // The second apply uses the other spellings, "TRUE", "1" and "FALSE", and turns each flag
    // back; the polarity object returns to 0.
    expectSuccess(apply("devices.applyConfiguration", settingsOf("TRUE", "1", "FALSE")));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(getValue("0x607E0008"), "0") << "the polarity";
}

// The drive cannot store: the client is told so, and the profile it wrote is not reset away.
class SettingsFailedStoreTest : public IdentityAndSettingsEventsTest {
protected:
    void SetUp() override {
        // The failure must be set before the base SetUp starts the service, so that the service
        // runs with the failing store from the start.
        simulate("fail.storeParameters", "5");
        IdentityAndSettingsEventsTest::SetUp();
    }
};

TEST_F(SettingsFailedStoreTest, TheAppliedValuesStayOnTheDriveAndTheFailureIsReported) {
    // The apply reports no progress and error 1 with the injected status 5 in the message.
    const auto feedback = apply("devices.applyPIDProfile", PID_PROFILE);
    EXPECT_EQ(feedback["progress"], 0.0);
    EXPECT_EQ(feedback["error"], 1);
    EXPECT_EQ(feedback["message"], "Internal error : 5");
    // Despite the failed store, the read and the raw object show the applied values 1200 and 7, so
    // the written values were not undone.
    EXPECT_EQ(withoutHeader(call("devices.getPIDProfile"))["proportional"], 1200);
    EXPECT_EQ(getValue("0x21000520"), "7");
}

}  // namespace
}  // namespace qor::config_server::test
