/*
 * Checks the devices handler's restore event and the helpers its write events rely on: wrapping
 * failures by kind, bounded number parsing, parameter lookup, CAN interface copying and
 * error-behaviour names. Restore tests run on the fixture's recording fake core, so each core call
 * and each wait appears in service.calls() in order. A failure injected with failOn shows which
 * steps ran before the event stopped.
 */
#include "devices/DevicesHandler.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <new>
#include <optional>
#include <stdexcept>

#include "devices/DevicesFixture.hpp"
#include "devices/WriteEvent.hpp"
#include "qor/gxlcore/Status.hpp"
#include "server/WholeText.hpp"
#include "support/ThrowMessage.hpp"

namespace qor::config_server {
namespace {

using msg::config_server::EventParameter;
using Strings = std::vector<std::string>;

class RestoreTest : public test::DevicesFixture {};

TEST_F(RestoreTest, RestoresTheDefaultsAndResetsWithoutStoring) {
    handle(event("devices.restoreConfiguration"));

    // Unlike the apply events, no storeParameters comes between the defaults restore and the 129
    // command, and the wait is 1000 ms rather than 5000.
    EXPECT_EQ(service.calls(), (Strings{"sendNMTCommand(128)", "restoreDefaultParameters(1)", "sleep(1000)",
                                        "sendNMTCommand(129)"}));
    const auto feedback = onlySent();
    EXPECT_EQ(feedback["eventType"], "devices.restoreConfiguration");
    EXPECT_EQ(feedback["progress"], 1.0);
    EXPECT_EQ(feedback["error"], 0);
    EXPECT_EQ(feedback["message"], "");
}

// A parameter list that is present, even an empty one, is refused, but only after the 128 command
// has already gone out; nothing reaches the client.
TEST_F(RestoreTest, AnyParameterListIsRefusedAfterThePreOperationalSwitch) {
    EXPECT_EQ(failureOf(event("devices.restoreConfiguration", test::Parameters{})),
              "Parsing error: Invalid event parameters");
    EXPECT_EQ(service.calls(), Strings{"sendNMTCommand(128)"});
    EXPECT_TRUE(socket.sent.empty());
}

// A failing restoreDefaultParameters call is wrapped with the communication prefix around the
// core's own status text.
TEST_F(RestoreTest, FailuresOfItsCoreCallsAreCommunicationErrors) {
    service.failOn("restoreDefaultParameters", -3);
    EXPECT_EQ(failureOf(event("devices.restoreConfiguration")), "Communication error: Internal error : -3");
    EXPECT_EQ(service.calls(), (Strings{"sendNMTCommand(128)", "restoreDefaultParameters(1)"}));

    // A fresh handler and core let only the second sendNMTCommand, the 129 after the restore, fail
    // with status 2; unlike a failure of the first one, it comes out wrapped as a communication
    // error.
    test::FakeService other;
    std::mutex mutex;
    DevicesHandler handler(other, mutex);
    other.failOn("sendNMTCommand", 2, 2);
    test::RecordingSocket socket;
    EXPECT_THROW_MSG(handler.process(socket, event("devices.restoreConfiguration")), std::runtime_error,
                     "Communication error: Internal error : 2");
    EXPECT_TRUE(socket.sent.empty());
}

TEST_F(RestoreTest, AFailedPreOperationalSwitchIsTheBareStatus) {
    service.failOn("sendNMTCommand", qor::gxlcore::STATUS_NOT_CONNECTED);
    // The first NMT command fails before the parameter check runs, so the bare status text wins
    // over the refusal the empty list would otherwise get.
    EXPECT_EQ(failureOf(event("devices.restoreConfiguration", test::Parameters{})), "Internal error : 2");
    EXPECT_EQ(service.calls(), Strings{"sendNMTCommand(128)"});
}

TEST(WriteEventTest, TheThreeWrappingsByKindOfFailure) {
    struct Case {
        std::function<void()> failure;
        std::string text;
    };
    // Communication exceptions become communication errors, runtime_error and json_dto failures
    // become parsing errors, and the rest, including the conversions' invalid_argument and
    // out_of_range, bad_optional_access and bad_alloc, become internal errors.
    const Case cases[] = {
        {[] { throw CommunicationException("Internal error : -7"); },
         "Communication error: Internal error : -7"},
        {[] { throw std::runtime_error("Invalid number of pdos"); }, "Parsing error: Invalid number of pdos"},
        {[] { throw json_dto::ex_t("error reading field \"list\""); },
         "Parsing error: error reading field \"list\""},
        {[] { (void)toUInt32("x"); }, "Internal error: stoul"},
        {[] { (void)toInt32("x"); }, "Internal error: stoi"},
        {[] { (void)toUInt8("300"); }, "Internal error: Value out of range : 300"},
        // A client's text inside a failure comes out whole, U+0000 and all.
        {[] { (void)toUInt8(std::string("300\0x", 5)); }, "Internal error: stoul"},
        {[] { throwOutOfRange(std::string("a\0b", 3)); },
         std::string("Internal error: Value out of range : a\0b", 40)},
        {[] { throw WholeTextError<std::runtime_error>(std::string("x\0y", 3)); },
         std::string("Parsing error: x\0y", 18)},
        {[] { (void)std::optional<int>().value(); }, "Internal error: bad optional access"},
        {[] { throw std::bad_alloc(); }, "Internal error: std::bad_alloc"},
    };
    // The counted lengths keep the embedded NUL: 16 characters of "Internal error: " plus 21 of
    // "Value out of range : " plus 3 make 40, and 15 plus 3 make 18.
    for (const auto& [failure, text] : cases) {
        try {
            // Every case must come back out as a runtime_error; one that escapes as another type
            // leaves the loop and skips the remaining cases.
            runWrapped(failure);
            ADD_FAILURE() << text << ": nothing raised";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(failureText(e), text);
        }
    }
}

TEST(WriteEventTest, NumbersMustFitTheirField) {
    EXPECT_EQ(toUInt32("4294967295"), 4294967295u);
    EXPECT_EQ(toUInt16("65535"), 65535u);
    // Trailing characters, even a single space, make the whole text invalid rather than being
    // ignored.
    EXPECT_THROW_MSG(toUInt8("12abc"), std::invalid_argument, "stoul");
    EXPECT_THROW_MSG(toInt32("12 "), std::invalid_argument, "stoi");
    EXPECT_EQ(toInt32("-2147483648"), -2147483648);
    // -1 is refused for an unsigned field instead of wrapping to 4294967295.
    EXPECT_THROW_MSG(toUInt32("-1"), std::out_of_range, "Value out of range : -1");
    EXPECT_THROW_MSG(toUInt16("65537"), std::out_of_range, "Value out of range : 65537");
    // Beyond even the conversion's own range, the value still does not fit its field.
    EXPECT_THROW_MSG(toUInt32("18446744073709551616"), std::out_of_range,
                     "Value out of range : 18446744073709551616");
    // Both one past the int32 limits and far beyond them give the range message carrying the
    // client's original text.
    EXPECT_THROW_MSG(toInt32("99999999999"), std::out_of_range, "Value out of range : 99999999999");
    EXPECT_THROW_MSG(toInt32("-2147483649"), std::out_of_range, "Value out of range : -2147483649");
}

TEST(ParameterLookupTest, KeysAreFoundExactlyAndFirstWins) {
    const std::vector<EventParameter> parameters{{"STO", "a"}, {"SMS", "b"}, {"STO", "c"}};
    EXPECT_TRUE(findKey(parameters, "SMS"));
    // Keys compare case-sensitively, and an empty list finds nothing.
    EXPECT_FALSE(findKey(parameters, "sms"));
    EXPECT_FALSE(findKey({}, "STO"));
    // STO appears at 0 and 2; the first position, 0, is returned.
    EXPECT_EQ(findIndex(parameters, "STO"), 0);
    EXPECT_EQ(findIndex(parameters, "SMS"), 1);
    EXPECT_THROW_MSG(findIndex(parameters, "SDIs"), std::runtime_error, "Key not found: SDIs");
}

TEST(ParameterLookupTest, ACanInterfaceIsCopiedFieldForField) {
    const auto copy = transform({"vcan0", 250000, true, false});
    EXPECT_EQ(copy.can_device, "vcan0");
    EXPECT_EQ(copy.bitrate, 250000u);
    EXPECT_TRUE(copy.active);
    EXPECT_FALSE(copy.vcan);
}

TEST(ErrorBehaviorTest, TheThreeNamesAndNothingElse) {
    using ErrorBehavior = qor::gxlcore::IEMCYService::ErrorBehavior;
    ErrorBehavior behavior{};
    DevicesHandler::handleErrorBehavior("NmtStop", behavior);
    EXPECT_EQ(behavior, 2);
    DevicesHandler::handleErrorBehavior("NmtNoChange", behavior);
    EXPECT_EQ(behavior, 1);
    DevicesHandler::handleErrorBehavior("NmtPreop", behavior);
    EXPECT_EQ(behavior, 0);
    // Only the three exact spellings map, NmtStop to 2, NmtNoChange to 1 and NmtPreop to 0; a
    // lowercase spelling throws.
    EXPECT_THROW_MSG(DevicesHandler::handleErrorBehavior("nmtstop", behavior), std::runtime_error,
                     "Invalid representation of ErrorBehavior: nmtstop");
    EXPECT_EQ(behavior, 0);
}

}  // namespace
}  // namespace qor::config_server
