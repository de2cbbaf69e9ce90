/*
 * Exercises the devices handler's identity, read and apply events against the recording fake core
 * and a product catalogue written to a temporary folder. Read events query the core and send one
 * timestamped reply that takes a header number. Apply events send NMT command 128, check the
 * parameter list, write values in a fixed order, store, wait 5000 ms and send NMT 129 before one
 * success feedback. The velocity-mode read keeps four factors in static handler state that the
 * next velocity apply sends back. Failure tests build a fresh core per case and compare the error
 * text, the core calls and how many messages were sent.
 */
#include "devices/DevicesHandler.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/DevicesFixture.hpp"
#include "server/RVQConfig.hpp"
#include "support/TempDir.hpp"
#include "support/Timestamps.hpp"

namespace qor::config_server {
namespace {

using Strings = std::vector<std::string>;
using Factors = std::array<std::uint32_t, 4>;
using test::Parameters;

// The "none" entry is the fallback for references the catalogue lacks; its ratio of 1 and diameter
// of 0 appear in replies for unknown drives.
constexpr const char* CATALOGUE = R"({"products":[
    {"vank_ref":"VK-40","qor_ref":"RVQ-40","ratio":10,"ratio_motor":21,"ratio_shaft":2,"wheel_diameter":150,
     "thumbnail":"rvq40.png"},
    {"vank_ref":"none","qor_ref":"none","ratio":1,"ratio_motor":1,"ratio_shaft":1,"wheel_diameter":0,
     "thumbnail":"unknown.png"}]})";

// Keys are listed in the order apply checks them; a reordered, missing, extra or recased key is
// refused.
const Parameters CONFIGURATION{{"gear_ratio_motor_revolutions", "7"},
                               {"gear_ratio_shaft_revolutions", "3"},
                               {"can_alim", "1"},
                               {"can_io_alim", "0"},
                               {"polarity", "1"},
                               {"wheel_diameter", "150"}};
// Eight values in the order applyVelocityMode reads them; the core write receives them in this
// same order, followed by the four kept factors.
const Parameters VELOCITY_MODE{{"velocity_min_amount", "10"},
                               {"velocity_max_amount", "3000"},
                               {"velocity_acceleration_delta_speed", "500"},
                               {"velocity_acceleration_delta_time", "2"},
                               {"velocity_deceleration_delta_speed", "600"},
                               {"velocity_deceleration_delta_time", "3"},
                               {"velocity_quick_stop_delta_speed", "700"},
                               {"velocity_quick_stop_delta_time", "4"}};
// Reaches setPIDProfile in this order, as 1000, 10, 0, 50, 5.
const Parameters PID_PROFILE{{"proportional", "1000"},
                             {"integral", "10"},
                             {"derivative", "0"},
                             {"integral_anti_windup_time_constant", "50"},
                             {"derivative_filter_time_constant", "5"}};

// The drive of these tests answers from a catalogue of one product and "none"; header numbers start at 41
// and no velocity-mode read has happened yet.
class IdentityAndSettingsTest : public test::DevicesFixture {
protected:
    // The header number and the kept velocity parameters are static handler state shared by all
    // tests, so each test starts them afresh here.
    void SetUp() override {
        loadCatalogue(CATALOGUE);
        Handler::m_headerId = 41;
        DevicesHandler::m_velocity_params = {};
        service.identity = {0xA3C, 3, 0x20000, 825367030};  // serial 24306SC502A7
        service.productReference = "RVQ-40";
        service.softwareVersion = "1.4.2";
        service.hardwareNumber = 12;
        service.hardwareRevision = 1;
    }

    void loadCatalogue(const std::string& text) {
        // Each load writes a new file name in the same folder, products1.json, then
        // products2.json, so a second catalogue in one test gets its own file.
        RVQConfig::instance().load(folder.write("products" + std::to_string(++catalogues) + ".json", text));
    }

    // The whole document a reply or feedback is expected to be, its timestamp masked.
    static std::string document(const std::string& eventType, const std::string& payload) {
        // Header 41 and eventId id-7 are fixed, so a test that expects more than one reply must
        // reset m_headerId before each, as the identity test does.
        return R"({"headerId":41,"timestamp":"<time>","version":"1.0.0","eventType":")" + eventType +
               R"(","eventId":"id-7",)" + payload + "}";
    }

    static std::string success(const std::string& eventType) {
        return document(eventType, R"("progress":1.0,"error":0,"message":"")");
    }

    // The only message sent, its well-formed timestamp masked.
    std::string onlyMessage() const {
        if (socket.sent.size() != 1) {
            ADD_FAILURE() << socket.sent.size() << " messages sent";
            return {};
        }
        // Comparing the whole text also fixes key order and number formatting, such as progress
        // written as 1.0.
        return test::maskedTimestamps(socket.sent[0], "<time>");
    }

    // The velocity-mode factors that the handler keeps for the next apply.
    static Factors keptFactors() {
        // Order matches Factors: set-point numerator and denominator, then dimension numerator and
        // denominator.
        const auto& kept = DevicesHandler::m_velocity_params;
        return {kept.setPointFactorNumerator, kept.setPointFactorDenominator, kept.dimensionFactorNumerator,
                kept.dimensionFactorDenominator};
    }

    // The identity event's one device.
    nlohmann::json device() {
        // Callers that already sent a message must clear socket.sent first, or onlySent reports a
        // failure.
        handle(event("devices"));
        return onlySent()["devices"][0];
    }

    test::TempDir folder;
    int catalogues = 0;
};

// A failure of one core call (every call, or only the n-th), injected into a fresh drive core; none when
// the operation is empty.
struct Failure {
    std::string operation;
    // For example, {"getValueUInt32", 2} lets the 0x60910120 read succeed and fails only the
    // 0x60910220 read.
    int call = 0;
};

// What an event did on a fresh core with one injected failure.
struct Outcome {
    std::string text;
    Strings calls;
    // Messages the client received; every failure case expects 0.
    std::size_t sent = 0;
};

class SettingsFailureTest : public IdentityAndSettingsTest {
protected:
    // Uses its own core and socket but the fixture's driveMutex and the static header number, so
    // the fixture's recorded calls stay empty; an event that does not throw is reported and leaves
    // text empty.
    Outcome outcome(const msg::config_server::Event& request, const Failure& failure, int status) {
        test::FakeService core;
        DevicesHandler devices(core, driveMutex);
        test::RecordingSocket client;
        if (!failure.operation.empty()) {
            core.failOn(failure.operation, status, failure.call);
        }
        Outcome result;
        try {
            devices.process(client, request);
            ADD_FAILURE() << request.eventType << " did not fail at " << failure.operation;
        } catch (const std::exception& e) {
            result.text = failureText(e);
        }
        result.calls = core.calls();
        result.sent = client.sent.size();
        return result;
    }
};

TEST_F(IdentityAndSettingsTest, TheIdentityEventDescribesTheDriveByItsCatalogueProduct) {
    // The same reply comes with no parameters or arbitrary ones: the identity event ignores them.
    for (const auto& request : {event("devices"), event("devices", Parameters{{"any", "thing"}})}) {
        socket.sent.clear();
        // Each reply takes a header number, and the expected document carries 41.
        Handler::m_headerId = 41;
        handle(request);
        EXPECT_EQ(
            onlyMessage(),
            document("devices", R"("devices":[{"vendor_id":2620,"product_code":3,"revision_number":131072,)"
                                R"("raw_serial_number":825367030,"serial_number":"24306SC502A7",)"
                                R"("product_id":"RVQ-40","product_ref":"VK-40","sw_version":"1.4.2",)"
                                R"("hw_id":"12A","thumbnail_name":"rvq40.png"}])"));
    }
    // Each identity event reads five values, identity first, with no calls shared between the two
    // events.
    EXPECT_EQ(service.calls(), (Strings{"getIdentity()", "getProductReference()", "getSoftwareVersion()",
                                        "getHardwareNumber()", "getHardwareRevision()", "getIdentity()",
                                        "getProductReference()", "getSoftwareVersion()",
                                        "getHardwareNumber()", "getHardwareRevision()"}));
}

TEST_F(IdentityAndSettingsTest, TheHardwareRevisionIsOneLetterAfterTheNumber) {
    // Revision 1 gives A, 2 gives B, 26 gives Z and 0 gives @, so the letter is '@' plus the
    // revision; 136 and 64 give letters past 127, sent as two UTF-8 bytes; 255 gives '?', and 256
    // and 300 give '-'.
    const std::pair<std::uint32_t, std::string> cases[] = {
        {1, "12A"},          {2, "12B"},         {26, "12Z"},  {0, "12@"},  {255, "12?"},
        {136, "12\xC3\x88"}, {64, "12\xC2\x80"}, {256, "12-"}, {300, "12-"}};
    for (const auto& [revision, hwId] : cases) {
        socket.sent.clear();
        service.hardwareRevision = revision;
        EXPECT_EQ(device()["hw_id"], hwId) << revision;
    }
}

TEST_F(IdentityAndSettingsTest, AReferenceTheCatalogueLacksIsDescribedAsNone) {
    // Known references match either a vank_ref (VK-40 here) or a qor_ref (RVQ-40, set in SetUp)
    // exactly: a different number, lower case or an empty reference all fall back to "none".
    for (const std::string reference : {"VK-40", "RVQ-41", "rvq-40", ""}) {
        socket.sent.clear();
        service.productReference = reference;
        const auto described = device();
        const bool known = reference == "VK-40";
        EXPECT_EQ(described["product_id"], known ? "RVQ-40" : "none") << reference;
        EXPECT_EQ(described["product_ref"], known ? "VK-40" : "none") << reference;
        EXPECT_EQ(described["thumbnail_name"], known ? "rvq40.png" : "unknown.png") << reference;
    }
}

TEST_F(IdentityAndSettingsTest, TheIdentityIsAnsweredWhenProductSoftwareOrHardwareCannotBeRead) {
    for (const auto* operation :
         {"getProductReference", "getSoftwareVersion", "getHardwareNumber", "getHardwareRevision"}) {
        // Status 3 on these four reads does not fail the event; a failing identity read does, as
        // the failure table below shows.
        service.failOn(operation, 3);
    }
    const auto described = device();
    EXPECT_EQ(described["product_id"], "none");
    EXPECT_EQ(described["sw_version"], "");
    // Hardware number 0 with revision 0, whose letter is '@'.
    EXPECT_EQ(described["hw_id"], "0@");
    // The serial number comes from the identity read, which still succeeded.
    EXPECT_EQ(described["serial_number"], "24306SC502A7");
}

TEST_F(IdentityAndSettingsTest, ACatalogueWithoutNoneFailsTheLookupsOfUnknownReferences) {
    // The same product but no "none" entry, so an unknown reference has no fallback.
    loadCatalogue(R"({"products":[{"vank_ref":"VK-40","qor_ref":"RVQ-40","ratio":10,"ratio_motor":21,)"
                  R"("ratio_shaft":2,"wheel_diameter":150,"thumbnail":"rvq40.png"}]})");
    service.productReference = "RVQ-41";
    // The lookup failure reaches the client's text bare, with no error prefix, in both the
    // identity and the configuration event.
    EXPECT_EQ(failureOf(event("devices")), "Product none not found");
    EXPECT_EQ(failureOf(event("devices.getConfiguration")), "Product none not found");
    EXPECT_TRUE(socket.sent.empty());
    service.productReference = "RVQ-40";
    handle(event("devices"));
    EXPECT_EQ(onlySent()["headerId"], 41) << "the failed lookups took no header number";
}

TEST_F(IdentityAndSettingsTest, TheDeviceConfigurationReadsTheDriveThenTheCatalogue) {
    // The motor revolutions are read from 0x60910120 and the shaft revolutions from 0x60910220, as
    // the reply below shows with 7 and 3.
    service.values[0x60910120] = std::uint32_t{7};
    service.values[0x60910220] = std::uint32_t{3};
    service.polarity = true;
    // Supply 0 is reported as can_alim and supply 1 as can_io_alim, so false and true here come
    // back in that order.
    service.supplyStates = {{0, false}, {1, true}};
    // getConfiguration ignores its parameters.
    handle(event("devices.getConfiguration", Parameters{{"ignored", "1"}}));
    EXPECT_EQ(service.calls(),
              (Strings{"getProductReference()", "getValueUInt32(0x60910120)", "getValueUInt32(0x60910220)",
                       "getPolarity()", "getSupplyState(0)", "getSupplyState(1)"}));
    EXPECT_EQ(onlyMessage(), document("devices.getConfiguration",
                                      R"("ratio":10,"gear_ratio_motor_revolutions":7,)"
                                      R"("gear_ratio_shaft_revolutions":3,"polarity":true,"can_alim":false,)"
                                      R"("can_io_alim":true,"wheel_diameter":150)"));
}

TEST_F(IdentityAndSettingsTest, ADriveWithoutAGearRatioOfItsOwnShowsTheProducts) {
    struct Case {
        std::uint32_t motor, shaft;
        std::uint32_t shownMotor, shownShaft;
    };
    // The catalogue's 21/2 is shown when the drive's shaft count is 1 or both counts are 0; any
    // other pair, such as 0/3 or 1/0, is shown as the drive holds it.
    const Case cases[] = {{0, 0, 21, 2}, {7, 1, 21, 2}, {1, 1, 21, 2},
                          {0, 3, 0, 3},  {1, 0, 1, 0},  {7, 3, 7, 3}};
    for (const auto& c : cases) {
        socket.sent.clear();
        service.values[0x60910120] = c.motor;
        service.values[0x60910220] = c.shaft;
        handle(event("devices.getConfiguration"));
        const auto reply = onlySent();
        EXPECT_EQ(reply["gear_ratio_motor_revolutions"], c.shownMotor) << c.motor << "/" << c.shaft;
        EXPECT_EQ(reply["gear_ratio_shaft_revolutions"], c.shownShaft) << c.motor << "/" << c.shaft;
        EXPECT_EQ(reply["ratio"], 10);
    }

    socket.sent.clear();
    service.productReference = "RVQ-41";
    service.values[0x60910220] = std::uint32_t{1};
    // The motor count is still 7 from the last case, but shaft 1 selects the product's counts,
    // here the "none" entry's ratio_motor of 1 and wheel diameter of 0.
    handle(event("devices.getConfiguration"));
    const auto none = onlySent();
    EXPECT_EQ(none["ratio"], 1);
    EXPECT_EQ(none["gear_ratio_motor_revolutions"], 1);
    EXPECT_EQ(none["wheel_diameter"], 0);
}

TEST_F(IdentityAndSettingsTest, ThePIDProfileIsSentFieldForField) {
    // 4294967295 checks that the derivative passes through at full unsigned 32-bit width.
    service.pidProfile = {1000, 10, 4294967295u, 50, 5};
    handle(event("devices.getPIDProfile", Parameters{{"proportional", "1"}}));
    EXPECT_EQ(service.calls(), Strings{"getPIDProfile()"});
    EXPECT_EQ(onlyMessage(), document("devices.getPIDProfile",
                                      R"("proportional":1000,"integral":10,"derivative":4294967295,)"
                                      R"("integral_anti_windup_time_constant":50,)"
                                      R"("derivative_filter_time_constant":5)"));
}

TEST_F(IdentityAndSettingsTest, TheVelocityModeIsSentAndItsFactorsKeptBitForBit) {
    // The last four values are the factors: -2, 3, -70000, 5.
    service.velocityModeParameters = {10, 3000, 500, 2, 600, 3, 700, 4, -2, 3, -70000, 5};
    handle(event("devices.getVelocityMode"));
    EXPECT_EQ(service.calls(), Strings{"getVelocityModeParameters()"});
    // The reply's key order differs from the apply parameters: max before min and quick-stop time
    // before speed.
    EXPECT_EQ(onlyMessage(),
              document("devices.getVelocityMode", R"("velocity_max_amount":3000,"velocity_min_amount":10,)"
                                                  R"("velocity_acceleration_delta_speed":500,)"
                                                  R"("velocity_acceleration_delta_time":2,)"
                                                  R"("velocity_deceleration_delta_speed":600,)"
                                                  R"("velocity_deceleration_delta_time":3,)"
                                                  R"("velocity_quick_stop_delta_time":4,)"
                                                  R"("velocity_quick_stop_delta_speed":700)"));
    // Worked numbers: -2 is kept as 65534, its 16-bit two's complement pattern, and -70000 as
    // 4294897296, which is 4294967296 minus 70000.
    EXPECT_EQ(keptFactors(), (Factors{65534, 3, 4294897296u, 5}));

    handle(event("devices.applyVelocityMode", VELOCITY_MODE));
    // Index 2 follows the read and the 128 command; the kept patterns go back out as the read's
    // signed values, -2 and -70000.
    EXPECT_EQ(service.calls()[2],
              "setVelocityModeParameters(10, 3000, 500, 2, 600, 3, 700, 4, -2, 3, -70000, 5)");
}

TEST_F(IdentityAndSettingsTest, AVelocityModeApplyBeforeAnyReadSendsFactorsOfOne) {
    // With the kept parameters cleared in SetUp, each of the four factors goes out as 1.
    handle(event("devices.applyVelocityMode", VELOCITY_MODE));
    EXPECT_EQ(service.calls(),
              (Strings{"sendNMTCommand(128)",
                       "setVelocityModeParameters(10, 3000, 500, 2, 600, 3, 700, 4, 1, 1, 1, 1)",
                       "storeParameters(1)", "sleep(5000)", "sendNMTCommand(129)"}));
    EXPECT_EQ(onlyMessage(), success("devices.applyVelocityMode"));
}

TEST_F(IdentityAndSettingsTest, AFailingVelocityModeReadKeepsTheFactors) {
    DevicesHandler::m_velocity_params = {2, 3, 4, 5};
    service.velocityModeParameters = {10, 3000, 500, 2, 600, 3, 700, 4, 9, 9, 9, 9};
    service.failOn("getVelocityModeParameters", 7);
    // Status 7 comes back bare, and the previously kept {2, 3, 4, 5} are not overwritten by the
    // drive's 9s.
    EXPECT_EQ(failureOf(event("devices.getVelocityMode")), "Internal error : 7");
    EXPECT_EQ(keptFactors(), (Factors{2, 3, 4, 5}));
}

TEST_F(SettingsFailureTest, AFailingReadSendsNothingAndTakesNoHeaderNumber) {
    struct Case {
        std::string type;
        Failure failure;
        Strings calls;
    };
    const Case cases[] = {
        {"devices", {"getIdentity"}, {"getIdentity()"}},
        {"devices.getConfiguration", {"getProductReference"}, {"getProductReference()"}},
        {"devices.getConfiguration",
         {"getValueUInt32", 1},
         {"getProductReference()", "getValueUInt32(0x60910120)"}},
        {"devices.getConfiguration",
         {"getValueUInt32", 2},
         {"getProductReference()", "getValueUInt32(0x60910120)", "getValueUInt32(0x60910220)"}},
        {"devices.getConfiguration",
         {"getPolarity"},
         {"getProductReference()", "getValueUInt32(0x60910120)", "getValueUInt32(0x60910220)",
          "getPolarity()"}},
        {"devices.getConfiguration",
         {"getSupplyState", 1},
         {"getProductReference()", "getValueUInt32(0x60910120)", "getValueUInt32(0x60910220)",
          "getPolarity()", "getSupplyState(0)"}},
        {"devices.getConfiguration",
         {"getSupplyState", 2},
         {"getProductReference()", "getValueUInt32(0x60910120)", "getValueUInt32(0x60910220)",
          "getPolarity()", "getSupplyState(0)", "getSupplyState(1)"}},
        {"devices.getPIDProfile", {"getPIDProfile"}, {"getPIDProfile()"}},
        {"devices.getVelocityMode", {"getVelocityModeParameters"}, {"getVelocityModeParameters()"}},
    };
    for (const auto& c : cases) {
        // Every failed read reports the bare status -2 and stops at the failing call.
        const auto result = outcome(event(c.type), c.failure, -2);
        EXPECT_EQ(result.text, "Internal error : -2") << c.type << " " << c.failure.operation;
        EXPECT_EQ(result.calls, c.calls) << c.type << " " << c.failure.operation;
        EXPECT_EQ(result.sent, 0u) << c.type;
        // The fixture's handler never ran, so 41 here shows the fresh handler took no header
        // number either.
        EXPECT_EQ(Handler::m_headerId, 41u) << c.type;
    }
}

TEST_F(IdentityAndSettingsTest, TheDeviceSettingsAreWrittenInOrderThenStoredAndReset) {
    handle(event("devices.applyConfiguration", CONFIGURATION));
    // Motor then shaft revolutions, supply 0 then 1, then polarity; storing, the 5000 ms wait and
    // NMT 129 follow only after every write.
    EXPECT_EQ(service.calls(),
              (Strings{"sendNMTCommand(128)", "setValueUInt32(0x60910120, 7)",
                       "setValueUInt32(0x60910220, 3)", "setSupplyState(0, true)", "setSupplyState(1, false)",
                       "setPolarity(true)", "storeParameters(1)", "sleep(5000)", "sendNMTCommand(129)"}));
    EXPECT_EQ(onlyMessage(), success("devices.applyConfiguration"));
}

TEST_F(IdentityAndSettingsTest, BooleansAreOneOrTrueAndZeroOrFalseInAnyCaseAndNumbersWholeDecimals) {
    auto configuration = CONFIGURATION;
    configuration[0].second = "4294967295";
    // A leading space and a minus sign on zero are accepted, giving 0.
    configuration[1].second = " -0";
    configuration[2].second = "true";
    // Booleans accept 1, 0, true and false in any letter case.
    configuration[3].second = "False";
    configuration[4].second = "TRUE";
    configuration[5].second = "not a number";
    handle(event("devices.applyConfiguration", configuration));
    configuration[2].second = "0";
    configuration[3].second = "1";
    configuration[4].second = "fAlSe";
    handle(event("devices.applyConfiguration", configuration));
    auto pid = PID_PROFILE;
    // A plus sign, a leading space and leading zeros are accepted as 7, 15 and 12.
    pid[0].second = "+7";
    pid[1].second = " 15";
    pid[2].second = "0012";
    handle(event("devices.applyPIDProfile", pid));
    // The closing steps every successful apply shares.
    const Strings stored{"storeParameters(1)", "sleep(5000)", "sendNMTCommand(129)"};
    Strings expected{"sendNMTCommand(128)",           "setValueUInt32(0x60910120, 4294967295)",
                     "setValueUInt32(0x60910220, 0)", "setSupplyState(0, true)",
                     "setSupplyState(1, false)",      "setPolarity(true)"};
    expected.insert(expected.end(), stored.begin(), stored.end());
    expected.insert(expected.end(), {"sendNMTCommand(128)", "setValueUInt32(0x60910120, 4294967295)",
                                     "setValueUInt32(0x60910220, 0)", "setSupplyState(0, false)",
                                     "setSupplyState(1, true)", "setPolarity(false)"});
    expected.insert(expected.end(), stored.begin(), stored.end());
    expected.insert(expected.end(), {"sendNMTCommand(128)", "setPIDProfile(7, 15, 12, 50, 5)"});
    expected.insert(expected.end(), stored.begin(), stored.end());
    EXPECT_EQ(service.calls(), expected);
}

TEST_F(SettingsFailureTest, ARefusedParameterListLeavesTheDrivePreOperationalWithNothingWritten) {
    const auto withoutLast = [](Parameters parameters) {
        parameters.pop_back();
        return parameters;
    };
    const auto withExtra = [](Parameters parameters) {
        parameters.emplace_back("extra", "1");
        return parameters;
    };
    const auto lastFirst = [](Parameters parameters) {
        // Rotating the reversed range by one moves the last parameter to the front.
        std::rotate(parameters.rbegin(), parameters.rbegin() + 1, parameters.rend());
        return parameters;
    };
    const auto upperCase = [](Parameters parameters) {
        // Capitalises the first letter of the second key, so only case differs.
        parameters[1].first[0] = static_cast<char>(std::toupper(parameters[1].first[0]));
        return parameters;
    };
    for (const auto& [type, parameters] : {std::pair{"devices.applyConfiguration", CONFIGURATION},
                                           std::pair{"devices.applyVelocityMode", VELOCITY_MODE},
                                           std::pair{"devices.applyPIDProfile", PID_PROFILE}}) {
        // Absent and empty lists are refused as well as a missing, extra, misplaced or recased
        // key.
        for (const auto& refused :
             {std::optional<Parameters>(), std::optional(Parameters{}),
              std::optional(withoutLast(parameters)), std::optional(withExtra(parameters)),
              std::optional(lastFirst(parameters)), std::optional(upperCase(parameters))}) {
            const auto result = outcome(event(type, refused), {}, 0);
            EXPECT_EQ(result.text, "Parsing error: Invalid event parameters") << type;
            // Only the 128 command ran: nothing is written, stored or reset.
            EXPECT_EQ(result.calls, Strings{"sendNMTCommand(128)"}) << type;
            EXPECT_EQ(result.sent, 0u) << type;
        }
    }
}

TEST_F(SettingsFailureTest, AValueThatIsRefusedStopsTheApplyBeforeItsFirstWrite) {
    struct Case {
        std::string type;
        Parameters parameters;
        std::size_t position;
        std::string text;
        std::string failure;
    };
    // Text with trailing characters, a fraction, a hex prefix or an exponent fails conversion; a
    // sign or size beyond the field, such as 65537 for the quick-stop time, fails the range check;
    // booleans other than 0, 1, true and false fail the range check too.
    const Case cases[] = {
        {"devices.applyConfiguration", CONFIGURATION, 0, "x1", "stoul"},
        {"devices.applyConfiguration", CONFIGURATION, 1, "x1", "stoul"},
        {"devices.applyConfiguration", CONFIGURATION, 1, "3abc", "stoul"},
        {"devices.applyConfiguration", CONFIGURATION, 1, "3 ", "stoul"},
        {"devices.applyConfiguration", CONFIGURATION, 0, "4294967296", "Value out of range : 4294967296"},
        {"devices.applyConfiguration", CONFIGURATION, 1, "-1", "Value out of range : -1"},
        {"devices.applyConfiguration", CONFIGURATION, 2, "yes", "Value out of range : yes"},
        {"devices.applyConfiguration", CONFIGURATION, 3, "", "Value out of range : "},
        {"devices.applyConfiguration", CONFIGURATION, 4, "True ", "Value out of range : True "},
        {"devices.applyConfiguration", CONFIGURATION, 4, "on", "Value out of range : on"},
        {"devices.applyVelocityMode", VELOCITY_MODE, 7, "x1", "stoul"},
        {"devices.applyVelocityMode", VELOCITY_MODE, 3, "2.5", "stoul"},
        {"devices.applyVelocityMode", VELOCITY_MODE, 7, "65537", "Value out of range : 65537"},
        {"devices.applyVelocityMode", VELOCITY_MODE, 0, "4294967296", "Value out of range : 4294967296"},
        {"devices.applyPIDProfile", PID_PROFILE, 4, "x1", "stoul"},
        {"devices.applyPIDProfile", PID_PROFILE, 0, "12abc", "stoul"},
        {"devices.applyPIDProfile", PID_PROFILE, 2, "0x10", "stoul"},
        {"devices.applyPIDProfile", PID_PROFILE, 1, "1e3", "stoul"},
        {"devices.applyPIDProfile", PID_PROFILE, 3, "12 34", "stoul"},
        {"devices.applyPIDProfile", PID_PROFILE, 0, "-1", "Value out of range : -1"},
        {"devices.applyPIDProfile", PID_PROFILE, 1, "18446744073709551616",
         "Value out of range : 18446744073709551616"},
    };
    for (auto c : cases) {
        // Only the value at position is replaced, so every key still matches.
        c.parameters[c.position].second = c.text;
        const auto result = outcome(event(c.type, c.parameters), {}, 0);
        // Both conversion and range failures are wrapped with the internal prefix.
        EXPECT_EQ(result.text, "Internal error: " + c.failure) << c.type << " " << c.text;
        EXPECT_EQ(result.calls, Strings{"sendNMTCommand(128)"}) << c.type << " " << c.text;
        EXPECT_EQ(result.sent, 0u);
    }
}

TEST_F(SettingsFailureTest, AFailingWriteIsACommunicationErrorAndNothingFollowsIt) {
    struct Case {
        std::string type;
        Parameters parameters;
        Failure failure;
        std::size_t calls;
    };
    // The expected count ends at the failing write: the 128 command plus each write up to it, e.g.
    // 3 for the second setValueUInt32.
    const Case cases[] = {
        {"devices.applyConfiguration", CONFIGURATION, {"setValueUInt32", 1}, 2},
        {"devices.applyConfiguration", CONFIGURATION, {"setValueUInt32", 2}, 3},
        {"devices.applyConfiguration", CONFIGURATION, {"setSupplyState", 1}, 4},
        {"devices.applyConfiguration", CONFIGURATION, {"setSupplyState", 2}, 5},
        {"devices.applyConfiguration", CONFIGURATION, {"setPolarity"}, 6},
        {"devices.applyVelocityMode", VELOCITY_MODE, {"setVelocityModeParameters"}, 2},
        {"devices.applyPIDProfile", PID_PROFILE, {"setPIDProfile"}, 2},
    };
    for (const auto& c : cases) {
        const auto result = outcome(event(c.type, c.parameters), c.failure, -3);
        EXPECT_EQ(result.text, "Communication error: Internal error : -3")
            << c.type << " " << c.failure.operation;
        ASSERT_EQ(result.calls.size(), c.calls) << c.type << " " << c.failure.operation;
        // rfind from position 0 tests that the last recorded call starts with the failing
        // operation's name.
        EXPECT_EQ(result.calls.back().rfind(c.failure.operation + "(", 0), 0u) << result.calls.back();
        EXPECT_EQ(result.sent, 0u);
    }
}

TEST_F(SettingsFailureTest, AFailedPreOperationalSwitchIsTheBareStatusAndNothingElseRuns) {
    for (const auto& [type, parameters] : {std::pair{"devices.applyConfiguration", CONFIGURATION},
                                           std::pair{"devices.applyVelocityMode", VELOCITY_MODE},
                                           std::pair{"devices.applyPIDProfile", PID_PROFILE}}) {
        // Status 2 on the 128 command leaves the parameter check and every write unrun.
        const auto result = outcome(event(type, parameters), {"sendNMTCommand"}, 2);
        EXPECT_EQ(result.text, "Internal error : 2") << type;
        EXPECT_EQ(result.calls, Strings{"sendNMTCommand(128)"}) << type;
    }
}

TEST_F(IdentityAndSettingsTest, ASuccessfulApplyEndsWithStoreWaitResetAndSuccessFeedback) {
    handle(event("devices.applyPIDProfile", PID_PROFILE));
    EXPECT_EQ(service.calls(), (Strings{"sendNMTCommand(128)", "setPIDProfile(1000, 10, 0, 50, 5)",
                                        "storeParameters(1)", "sleep(5000)", "sendNMTCommand(129)"}));
    EXPECT_EQ(onlyMessage(), success("devices.applyPIDProfile"));
}

TEST_F(SettingsFailureTest, AFailedStoreIsReportedUnwrappedAndNeitherWaitNorResetFollows) {
    // Even status 0 on the injected store failure is reported, with its number in the bare text.
    for (const int status : {0, 5, -4}) {
        const auto result =
            outcome(event("devices.applyPIDProfile", PID_PROFILE), {"storeParameters"}, status);
        EXPECT_EQ(result.text, "Internal error : " + std::to_string(status));
        // The profile was written and nothing resets it away: the drive keeps it, pre-operational.
        EXPECT_EQ(result.calls, (Strings{"sendNMTCommand(128)", "setPIDProfile(1000, 10, 0, 50, 5)",
                                         "storeParameters(1)"}));
        EXPECT_EQ(result.sent, 0u);
    }
    // Only the second NMT call, the 129 after the wait, fails; its status also comes back bare,
    // after the store has already run.
    const auto reset = outcome(event("devices.applyPIDProfile", PID_PROFILE), {"sendNMTCommand", 2}, 4);
    EXPECT_EQ(reset.text, "Internal error : 4");
    EXPECT_EQ(reset.calls.back(), "sendNMTCommand(129)");
    EXPECT_EQ(reset.sent, 0u);
}

}  // namespace
}  // namespace qor::config_server
