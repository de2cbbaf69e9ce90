/*
 * Exercises the devices handler's CAN-configuration and connection events against a recording fake
 * core. Each test sends one event, then compares the calls the fake noted, the console text, the
 * single reply on the socket and the header number that test::nextHeaderId reports. Table-driven
 * failure rows each build a FreshCore so its call list starts empty. They check that a failure
 * writes nothing to the socket, makes no call after the failing one and leaves the header number
 * unused. The connection apply is also checked for releasing the drive mutex, using a watching
 * core that notes before each call whether the mutex is held.
 */
#include "devices/DevicesHandler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/ConsoleCapture.hpp"
#include "devices/DevicesFixture.hpp"
#include "devices/SentText.hpp"
#include "server/WholeText.hpp"

namespace qor::config_server {
namespace {

using test::ConsoleCapture;
using test::Parameters;
using Strings = std::vector<std::string>;

// Asked from another thread: the handler's own thread may hold it.
bool isLocked(std::mutex& mutex) {
    // std::launch::async forces a new thread, so try_lock is never made by a thread that may
    // already own the mutex, which std::mutex does not allow; .get() waits for the answer.
    return std::async(std::launch::async,
                      [&mutex] {
                          if (!mutex.try_lock()) {
                              // Another thread, normally the handler's, holds the mutex.
                              return true;
                          }
                          // The lock was taken only to test it, so it is given back at once and
                          // the mutex is left as found.
                          mutex.unlock();
                          return false;
                      })
        .get();
}

// A handler of its own on a fresh core, for tables whose rows each need an untouched core. Its waits
// are noted in the fixture's core.
struct FreshCore {
    // The event's failure text.
    std::string failureOf(const msg::config_server::Event& event) {
        // process either returns, giving "no failure", or throws, and the text failureText builds
        // from the exception is returned for comparison.
        try {
            handler.process(socket, event);
        } catch (const std::exception& e) {
            return failureText(e);
        }
        return "no failure";
    }

    test::FakeService service;
    std::mutex driveMutex;
    // Declared after the service and mutex it is built from, so both are constructed before the
    // handler and destroyed after it.
    DevicesHandler handler{service, driveMutex};
    test::RecordingSocket socket;
};

// Positions matter: tests address values by index, from 0 node_id through 8
// emergency_warning_code, and the apply expects exactly these names in this order.
const Parameters CAN_PARAMETERS = {
    {"node_id", "44"},
    {"bit_timing", "2"},
    {"rt_activated", "1"},
    {"producer_time", "1"},
    {"can_id_emcy", "133"},
    {"can_id_sync", "128"},
    {"communication_error_code", "-1"},
    {"emergency_error_code", "2"},
    {"emergency_warning_code", "1"},
};

// The list is taken by value, so only the copy gets the new value at that position; the name there
// is kept and CAN_PARAMETERS stays unchanged for the next row.
Parameters withValue(Parameters parameters, std::size_t position, const std::string& value) {
    parameters[position].second = value;
    return parameters;
}

class CanConfigurationTest : public test::DevicesFixture {};

TEST_F(CanConfigurationTest, ReadsTheSixValuesInOrderAndRepliesWithThem) {
    // Each stored value is distinct so the reply shows its source: net parameters {3, 200, true}
    // come back as bit_timing 3, node_id 200 and rt_activated true, com parameters {0x80, 65535}
    // as can_id_sync 128 and producer_time 65535, and object 0x10140020 as can_id_emcy 133.
    service.netParameters = {3, 200, true};
    service.comParameters = {0x80, 65535};
    service.values[0x10140020] = std::uint32_t{0x85};
    // Error behaviours 1, 2 and 3 fill communication_error_code, emergency_error_code and
    // emergency_warning_code; the cast -1 shows a value outside the enum is sent on as its number.
    service.errorBehaviors = {{1, qor::gxlcore::IEMCYService::NMT_STOP},
                              {2, qor::gxlcore::IEMCYService::NMT_NO_CHANGE},
                              {3, static_cast<qor::gxlcore::IEMCYService::ErrorBehavior>(-1)}};
    // Read before handling because the reply must carry exactly this header number.
    const auto headerId = test::nextHeaderId();
    ConsoleCapture console;
    // Any parameter list is ignored.
    handle(event("devices.getCANConfiguration", Parameters{{"node_id", "x"}}));

    EXPECT_EQ(service.calls(),
              (Strings{"getNetParameters()", "getComParameters()", "getValueUInt32(0x10140020)",
                       "getErrorBehavior(1)", "getErrorBehavior(2)", "getErrorBehavior(3)"}));
    // Each line appears only after its reads succeed; the EMCY line follows all three error
    // behaviours.
    EXPECT_EQ(console.text(),
              "Net parameters retrieving\nCom parameters retrieving\nEMCY parameters retrieving\n");
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(
        test::maskedTimestamp(socket.sent[0]),
        test::headerText(headerId, "devices.getCANConfiguration") +
            R"(,"node_id":200,"bit_timing":3,"rt_activated":true,"producer_time":65535,"can_id_emcy":133,)"
            R"("can_id_sync":128,"communication_error_code":2,"emergency_error_code":1,)"
            R"("emergency_warning_code":-1})");
}

TEST_F(CanConfigurationTest, AFailedReadSendsNothingAndTakesNoHeaderNumber) {
    // call picks which call of that operation fails: 1 is the first and 3 the third, while 0
    // already fails the first. callsMade counts every read up to and including the failing one, so
    // the third getErrorBehavior is the sixth call.
    struct Case {
        std::string operation;
        int call;
        std::size_t callsMade;
        std::string console;
    };
    const Case cases[] = {
        {"getNetParameters", 0, 1, ""},
        {"getComParameters", 0, 2, "Net parameters retrieving\n"},
        {"getValueUInt32", 0, 3, "Net parameters retrieving\nCom parameters retrieving\n"},
        {"getErrorBehavior", 1, 4, "Net parameters retrieving\nCom parameters retrieving\n"},
        {"getErrorBehavior", 3, 6, "Net parameters retrieving\nCom parameters retrieving\n"},
    };
    for (const auto& c : cases) {
        // A fresh core per row, so the call counts and fail setting of one row never reach the
        // next.
        FreshCore core;
        core.service.failOn(c.operation, -7, c.call);
        const auto headerId = test::nextHeaderId();
        ConsoleCapture console;
        EXPECT_EQ(core.failureOf(event("devices.getCANConfiguration")), "Internal error : -7") << c.operation;
        EXPECT_EQ(core.service.calls().size(), c.callsMade) << c.operation;
        // No EMCY line in any row, since it is printed only once all error behaviours are read.
        EXPECT_EQ(console.text(), c.console) << c.operation;
        EXPECT_TRUE(core.socket.sent.empty()) << c.operation;
        // The header number is taken only once every read succeeded, so a failed read leaves it
        // for the next reply.
        EXPECT_EQ(test::nextHeaderId(), headerId) << c.operation;
    }
}

TEST_F(CanConfigurationTest, AppliesEveryValueThenStoresAndResets) {
    const auto headerId = test::nextHeaderId();
    ConsoleCapture console;
    handle(event("devices.applyCANConfiguration", CAN_PARAMETERS));

    // Expected order: the pre-operational switch (128), net parameters as bit_timing, node_id and
    // rt flag, com parameters as can_id_sync and producer_time, can_id_emcy into 0x10140020, the
    // three error codes as behaviours 1 to 3, then store, a 5000 wait and command 129.
    EXPECT_EQ(
        service.calls(),
        (Strings{"sendNMTCommand(128)", "setNetParameters(2, 44, true)", "setComParameters(128, 1)",
                 "setValueUInt32(0x10140020, 133)", "setErrorBehavior(1, -1)", "setErrorBehavior(2, 2)",
                 "setErrorBehavior(3, 1)", "storeParameters(1)", "sleep(5000)", "sendNMTCommand(129)"}));
    // Printed while the error behaviours are written, in order of behaviour 1 to 3.
    EXPECT_EQ(console.text(),
              "Error behavior  com value : -1\nError behavior emcy value : 2\n"
              "Error behavior emcy warning value : 1\n");
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(test::maskedTimestamp(socket.sent[0]),
              test::successFeedback(headerId, "devices.applyCANConfiguration"));
}

TEST_F(CanConfigurationTest, TheRTFlagIsOneOrTrueAndZeroOrFalseInAnyCase) {
    const std::pair<std::string, bool> cases[] = {{"1", true},  {"true", true},   {"TRUE", true},
                                                  {"0", false}, {"False", false}, {"false", false}};
    // Position 2 is rt_activated; case is ignored for "true" and "false", but only those words and
    // the digits 1 and 0 are taken.
    for (const auto& [text, on] : cases) {
        FreshCore core;
        ConsoleCapture console;
        core.handler.process(core.socket,
                             event("devices.applyCANConfiguration", withValue(CAN_PARAMETERS, 2, text)));
        // Call 0 is the pre-operational switch, so call 1 is the net parameter write whose third
        // argument is the flag.
        EXPECT_EQ(core.service.calls().at(1),
                  std::string("setNetParameters(2, 44, ") + (on ? "true" : "false") + ")")
            << text;
    }
}

TEST_F(CanConfigurationTest, ARefusedListIsAParsingErrorAfterThePreOperationalSwitch) {
    Parameters swapped = CAN_PARAMETERS;
    std::swap(swapped[4], swapped[5]);
    Parameters extra = CAN_PARAMETERS;
    extra.push_back({"node_id", "5"});
    Parameters otherCase = CAN_PARAMETERS;
    otherCase[0].first = "Node_id";
    // Refused: no list, an empty one, two names swapped, a tenth entry, a name in another case and
    // a list one short; names, order and count must all match.
    const std::optional<Parameters> lists[] = {
        std::nullopt, Parameters{}, swapped,
        extra,        otherCase,    Parameters(CAN_PARAMETERS.begin(), CAN_PARAMETERS.end() - 1)};
    for (const auto& list : lists) {
        FreshCore core;
        EXPECT_EQ(core.failureOf(event("devices.applyCANConfiguration", list)),
                  "Parsing error: Invalid event parameters");
        // The pre-operational switch is sent before the list is checked, so it stays the only
        // call.
        EXPECT_EQ(core.service.calls(), Strings{"sendNMTCommand(128)"});
        EXPECT_TRUE(core.socket.sent.empty());
    }
}

TEST_F(CanConfigurationTest, AValueThatIsRefusedStopsTheApplyBeforeItsFirstWrite) {
    struct Case {
        std::size_t position;
        std::string text;
        std::string failure;
    };
    // The failure text of the conversion rows is the name of the standard conversion that refused
    // the value; trailing characters as in "9x", "9 ", "0x10", "1e3", "1.5" or "12 34" are refused
    // too, so the whole text must be one number.
    const Case cases[] = {
        {0, "x", "stoul"},
        {1, "x", "stoi"},
        {3, "x", "stoul"},
        {5, "x", "stoul"},
        {4, "x", "stoul"},
        {6, "x", "stoi"},
        {8, "abc", "stoi"},
        {0, "9x", "stoul"},
        {0, "9 ", "stoul"},
        {1, "0x10", "stoi"},
        {4, "1e3", "stoul"},
        {7, "1.5", "stoi"},
        {8, "12 34", "stoi"},
        {2, "yes", "Value out of range : yes"},
        {2, "TRUE!", "Value out of range : TRUE!"},
        {0, "300", "Value out of range : 300"},
        {0, "-1", "Value out of range : -1"},
        {1, "99999999999", "Value out of range : 99999999999"},
        {3, "65537", "Value out of range : 65537"},
        {5, "65536", "Value out of range : 65536"},
        {4, "4294967296", "Value out of range : 4294967296"},
        {8, "-2147483649", "Value out of range : -2147483649"},
    };
    // The range rows sit just past each limit: node_id 300 and -1, bit_timing beyond int,
    // producer_time 65537, can_id_sync 65536, can_id_emcy 4294967296 and emergency_warning_code
    // -2147483649, plus rt words other than true and false.
    for (const auto& c : cases) {
        FreshCore core;
        ConsoleCapture console;
        EXPECT_EQ(core.failureOf(
                      event("devices.applyCANConfiguration", withValue(CAN_PARAMETERS, c.position, c.text))),
                  "Internal error: " + c.failure)
            << c.position << " " << c.text;
        // Every value is checked before any write, so only the pre-operational switch was made and
        // no error behaviour line was printed.
        EXPECT_EQ(core.service.calls(), Strings{"sendNMTCommand(128)"}) << c.position << " " << c.text;
        EXPECT_EQ(console.text(), "") << c.position << " " << c.text;
        EXPECT_TRUE(core.socket.sent.empty());
    }
}

TEST_F(CanConfigurationTest, AFailedCoreCallLeavesEverythingAfterItUndone) {
    struct Case {
        std::string operation;
        int call;
        std::string failure;
        std::string lastCall;
    };
    // A failing switch or store shows as a bare internal error, while a failing write is wrapped
    // as a communication error. The failed call is always the last one: a failed second error
    // behaviour write (2, 2) leaves the third unmade, and a failed store is not followed by
    // command 129.
    const Case cases[] = {
        {"sendNMTCommand", 1, "Internal error : -3", "sendNMTCommand(128)"},
        {"setNetParameters", 0, "Communication error: Internal error : -3", "setNetParameters(2, 44, true)"},
        {"setComParameters", 0, "Communication error: Internal error : -3", "setComParameters(128, 1)"},
        {"setValueUInt32", 0, "Communication error: Internal error : -3", "setValueUInt32(0x10140020, 133)"},
        {"setErrorBehavior", 2, "Communication error: Internal error : -3", "setErrorBehavior(2, 2)"},
        {"storeParameters", 0, "Internal error : -3", "storeParameters(1)"},
        {"sendNMTCommand", 2, "Internal error : -3", "sendNMTCommand(129)"},
    };
    for (const auto& c : cases) {
        FreshCore core;
        core.service.failOn(c.operation, -3, c.call);
        ConsoleCapture console;
        EXPECT_EQ(core.failureOf(event("devices.applyCANConfiguration", CAN_PARAMETERS)), c.failure)
            << c.lastCall;
        EXPECT_EQ(core.service.calls().back(), c.lastCall);
        EXPECT_TRUE(core.socket.sent.empty()) << c.lastCall;
    }
}

class ConnectConfigurationTest : public test::DevicesFixture {
protected:
    // Entries read as name, bit rate, active, vcan; vcan0 is listed twice with different bit rates
    // to show which one is chosen.
    ConnectConfigurationTest() {
        service.canDevices = {
            {"can0", 500000, false, false}, {"vcan0", 1000000, true, true}, {"vcan0", 250000, true, true}};
    }
};

TEST_F(ConnectConfigurationTest, ListsTheInterfacesAndTheFirstBitRateOfTheInterfaceInUse) {
    service.canDevice = "vcan0";
    service.connectedNodeId = 5;
    // The connection parameter is read but does not appear in the reply.
    service.connectionParameter = 77;
    const auto headerId = test::nextHeaderId();
    handle(event("devices.getConnectConfiguration"));

    // Reads go device list, node id, connection parameter, then the interface in use.
    EXPECT_EQ(service.calls(), (Strings{"getCanDevices()", "getConnectedNodeId()", "getConnectionParameter()",
                                        "getCanDevice()"}));
    ASSERT_EQ(socket.sent.size(), 1u);
    // bitrate is 1000000 from the first vcan0 entry, not 250000 from the second.
    EXPECT_EQ(test::maskedTimestamp(socket.sent[0]),
              test::headerText(headerId, "devices.getConnectConfiguration") +
                  R"(,"interfaces":[{"can_device":"can0","bitrate":500000,"active":false,"vcan":false},)"
                  R"({"can_device":"vcan0","bitrate":1000000,"active":true,"vcan":true},)"
                  R"({"can_device":"vcan0","bitrate":250000,"active":true,"vcan":true}],)"
                  R"("current_can_interface":"vcan0","node_id":5,"bitrate":1000000})");
}

TEST_F(ConnectConfigurationTest, BitRateIsZeroWhenTheInterfaceInUseIsNotListed) {
    // Names are matched exactly: an empty, an unlisted and a differently cased name find no entry.
    for (const std::string name : {"", "can9", "VCAN0"}) {
        FreshCore core;
        // The FreshCore has its own core, so the fixture's device list is copied into it.
        core.service.canDevices = service.canDevices;
        core.service.canDevice = name;
        core.handler.process(core.socket, event("devices.getConnectConfiguration"));
        ASSERT_EQ(core.socket.sent.size(), 1u);
        const auto reply = nlohmann::json::parse(core.socket.sent[0]);
        EXPECT_EQ(reply["current_can_interface"], name);
        EXPECT_EQ(reply["bitrate"], 0) << name;
    }
}

TEST_F(ConnectConfigurationTest, AFailedReadSendsNothingAndTakesNoHeaderNumber) {
    for (const std::string operation :
         {"getCanDevices", "getConnectedNodeId", "getConnectionParameter", "getCanDevice"}) {
        FreshCore core;
        core.service.failOn(operation, 2);
        const auto headerId = test::nextHeaderId();
        EXPECT_EQ(core.failureOf(event("devices.getConnectConfiguration")), "Internal error : 2")
            << operation;
        // The failing read is the last call, so the reads after it are skipped.
        EXPECT_EQ(core.service.calls().back(), operation + "()");
        EXPECT_TRUE(core.socket.sent.empty());
        // As for the CAN read, no header number is used when a read fails.
        EXPECT_EQ(test::nextHeaderId(), headerId);
    }
}

// Order is required: can_interface, bitrate, node_id.
const Parameters CONNECT_PARAMETERS = {{"can_interface", "vcan0"}, {"bitrate", "125000"}, {"node_id", "5"}};

TEST_F(ConnectConfigurationTest, HandsOverTheListedSettingsConnectsAndWaitsForTheDrive) {
    service.connected = true;
    service.ready = true;
    // Call 1 fails the first getConnectionStatus with status 2, which the handler treats as no
    // answer and polls again.
    service.failOn("getConnectionStatus", 2, 1);  // no answer at the first poll
    const auto headerId = test::nextHeaderId();
    ConsoleCapture console;
    handle(event("devices.applyConnectConfiguration", CONNECT_PARAMETERS));

    // The hand-over uses the first listed vcan0 entry at 1000000, not the requested 125000; after
    // connect each poll is a 200 wait then a status read, and identity is asked once the drive
    // reports connected and ready.
    EXPECT_EQ(service.calls(),
              (Strings{"getCanDevices()", "setCanDeviceParameters(\"vcan0\", 1000000, true, true)",
                       "connect(5)", "sleep(200)", "getConnectionStatus()", "sleep(200)",
                       "getConnectionStatus()", "getIdentity()"}));
    EXPECT_EQ(console.text(), "Connect to node 5\nController is ready!\n");
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(test::maskedTimestamp(socket.sent[0]),
              test::successFeedback(headerId, "devices.applyConnectConfiguration"));
    // Checked from another thread, so a lock left behind shows as held.
    EXPECT_FALSE(isLocked(driveMutex));
}

TEST_F(ConnectConfigurationTest, ADriveThatNeverBecomesReadyIsAskedForItsIdentityAfterTwoSeconds) {
    service.connected = true;
    ConsoleCapture console;
    handle(event("devices.applyConnectConfiguration", CONNECT_PARAMETERS));

    Strings expected{"getCanDevices()", "setCanDeviceParameters(\"vcan0\", 1000000, true, true)",
                     "connect(5)"};
    // Ten polls of 200 make two seconds; identity is then asked anyway and the reply still reports
    // success.
    for (int poll = 0; poll < 10; ++poll) {
        expected.insert(expected.end(), {"sleep(200)", "getConnectionStatus()"});
    }
    expected.push_back("getIdentity()");
    EXPECT_EQ(service.calls(), expected);
    // No "Controller is ready!" line when the drive never got ready.
    EXPECT_EQ(console.text(), "Connect to node 5\n");
    EXPECT_EQ(onlySent()["error"], 0);
}

TEST_F(ConnectConfigurationTest, FailuresCarryTheirOwnTextsAndLeaveTheDriveMutexFree) {
    struct Case {
        Parameters parameters;
        std::string operation;
        int status;
        std::string failure;
        std::string lastCall;
    };
    // The swapped list must fail before any core call.
    const Parameters swapped = {{"bitrate", "125000"}, {"can_interface", "vcan0"}, {"node_id", "5"}};
    const std::string handOver = "setCanDeviceParameters(\"vcan0\", 1000000, true, true)";
    // The length form keeps the trailing NUL as a sixth character; built from the literal alone
    // the string would end before it.
    const std::string nulName("vcan0\0", 6);
    // Unlike the CAN apply, refused lists and values here fail without a parsing or internal
    // prefix and before any core call; an unlisted or inactive interface is found after
    // getCanDevices, and each remaining row fails at its own call.
    const Case cases[] = {
        {swapped, "", 0, "Invalid event parameters", ""},
        {withValue(CONNECT_PARAMETERS, 1, "fast"), "", 0, "stoul", ""},
        {withValue(CONNECT_PARAMETERS, 2, "x"), "", 0, "stoul", ""},
        {withValue(CONNECT_PARAMETERS, 2, "5 "), "", 0, "stoul", ""},
        {withValue(CONNECT_PARAMETERS, 1, "125000bps"), "", 0, "stoul", ""},
        {withValue(CONNECT_PARAMETERS, 2, "261"), "", 0, "Value out of range : 261", ""},
        {withValue(CONNECT_PARAMETERS, 2, "-5"), "", 0, "Value out of range : -5", ""},
        {withValue(CONNECT_PARAMETERS, 1, "4294967296"), "", 0, "Value out of range : 4294967296", ""},
        {CONNECT_PARAMETERS, "getCanDevices", 7, "Internal error : 7", "getCanDevices()"},
        {withValue(CONNECT_PARAMETERS, 0, "can9"), "", 0, "CAN device 'can9' not was found",
         "getCanDevices()"},
        // A name is compared whole, and repeated whole.
        {withValue(CONNECT_PARAMETERS, 0, nulName), "", 0, "CAN device '" + nulName + "' not was found",
         "getCanDevices()"},
        {withValue(CONNECT_PARAMETERS, 0, "can0"), "", 0,
         "Please ensure your CAN device 'can0' is active before proceeding.", "getCanDevices()"},
        {CONNECT_PARAMETERS, "setCanDeviceParameters", 8, "Internal error : 8", handOver},
        {CONNECT_PARAMETERS, "connect", -3, "Connection failed", "connect(5)"},
        {CONNECT_PARAMETERS, "getIdentity", 2, "RVQ Product with node id '5' not found", "getIdentity()"},
    };
    for (const auto& c : cases) {
        FreshCore core;
        core.service.canDevices = service.canDevices;
        // Connected and ready, so rows that get past connect end polling at the first poll.
        core.service.connected = core.service.ready = true;
        if (!c.operation.empty()) {
            core.service.failOn(c.operation, c.status);
        }
        ConsoleCapture console;
        EXPECT_EQ(core.failureOf(event("devices.applyConnectConfiguration", c.parameters)), c.failure);
        // With no calls made, "" stands for the last call, matching the empty lastCall of the
        // parameter rows.
        EXPECT_EQ(core.service.calls().empty() ? "" : core.service.calls().back(), c.lastCall) << c.failure;
        // The failing call appears once, so nothing is retried after it fails.
        EXPECT_EQ(std::count(core.service.calls().begin(), core.service.calls().end(), c.lastCall),
                  c.lastCall.empty() ? 0 : 1)
            << "called once: " << c.failure;
        EXPECT_TRUE(core.socket.sent.empty()) << c.failure;
        // Every failure path, including those after the hand-over, must leave the drive mutex
        // unlocked.
        EXPECT_FALSE(isLocked(core.driveMutex)) << c.failure;
    }
}

// Notes before each call of the connection apply whether the drive mutex is held.
class MutexWatchingService : public test::FakeService {
public:
    explicit MutexWatchingService(std::mutex& mutex) : m_mutex(mutex) {}

    // Each override notes the mutex state and then defers to the recording fake, so results and
    // call texts stay as the fake gives them.
    int getCanDevices(std::vector<CanDeviceInformation>& devices) override {
        noteMutex();
        return FakeService::getCanDevices(devices);
    }
    int setCanDeviceParameters(const CanDeviceInformation& device) override {
        noteMutex();
        return FakeService::setCanDeviceParameters(device);
    }
    int connect(const std::uint8_t& nodeId) override {
        noteMutex();
        return FakeService::connect(nodeId);
    }
    int getConnectionStatus(bool& isConnected, bool& isReady) override {
        noteMutex();
        return FakeService::getConnectionStatus(isConnected, isReady);
    }
    int getIdentity(IdentityInfo& value) override {
        noteMutex();
        return FakeService::getIdentity(value);
    }

private:
    // The state is noted into the same call list just before the call itself, so each "held" or
    // "free" entry precedes the call it describes.
    void noteMutex() { note(isLocked(m_mutex) ? "held" : "free"); }

    // A reference: the mutex passed in must outlive this core.
    std::mutex& m_mutex;
};

TEST_F(ConnectConfigurationTest, OnlyTheHandOverOfTheInterfaceHoldsTheDriveMutex) {
    std::mutex mutex;
    // A mutex of its own, shared only by this core and the handler built on it.
    MutexWatchingService watched(mutex);
    watched.canDevices = service.canDevices;
    watched.connected = watched.ready = true;
    DevicesHandler watchedHandler(watched, mutex);
    ConsoleCapture console;
    watchedHandler.process(socket, event("devices.applyConnectConfiguration", CONNECT_PARAMETERS));

    // Only the hand-over runs under the mutex; the waits are noted on the fixture's core, so no
    // sleep entries appear between the polls here.
    EXPECT_EQ(
        watched.calls(),
        (Strings{"free", "getCanDevices()", "held", "setCanDeviceParameters(\"vcan0\", 1000000, true, true)",
                 "free", "connect(5)", "free", "getConnectionStatus()", "free", "getIdentity()"}));
}

}  // namespace
}  // namespace qor::config_server
