/*
 * Tests Controller against a simulated drive that DriveFixture builds from a simulation text and
 * an EDS file. The tests cover typed reads and writes, refusals by type, access and limits,
 * connecting, NMT-state rules, stored parameters across reset and power-on, local mode, failures
 * injected from the simulation text, and init rejecting unreadable files. Most tests call
 * startReady and use the drive at once; the connection, boot and local-mode tests call start and
 * connect themselves, because what they check happens before the drive is ready.
 */
#include "qor/gxlcore/Controller.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "DriveFixture.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::gxlcore {
namespace {

using test::DriveFixture;

// Writes value through the given setter at address, then reads it back through the getter at the
// same address with its low byte cleared, and expects the same value. ASSERT failures return from
// this helper only, so the calling test goes on with the next type.
template <class T>
void expectRoundTrip(Controller& controller, int (Controller::*set)(const ObjectAddress&, const T&),
                     int (Controller::*get)(const ObjectAddress&, T&), ObjectAddress address,
                     const T& value) {
    ASSERT_EQ((controller.*set)(address, value), STATUS_OK) << std::hex << address;
    T read{};
    // Masking with 0xFFFFFF00 drops the length byte, e.g. 0x20300008 is read back at 0x20300000,
    // so each getter must accept an address that carries no length.
    ASSERT_EQ((controller.*get)(address & 0xFFFFFF00u, read), STATUS_OK) << std::hex << address;
    EXPECT_EQ(read, value) << std::hex << address;
}

TEST(ControllerTest, TypedAccessRoundTripsEveryDataType) {
    DriveFixture drive;
    drive.startReady();
    Controller& c = drive.controller;
    // Addresses with the length byte set, read back with it cleared.
    expectRoundTrip<bool>(c, &Controller::setValueBool, &Controller::getValueBool, 0x27600001, true);
    // Each length byte is the bit width of its type: 0x08 for int8, 0x10 for int16, 0x20 for 32
    // bits and 0x40 for 64 bits; bool uses 0x01 and strings 0x00.
    expectRoundTrip<std::int8_t>(c, &Controller::setValueInt8, &Controller::getValueInt8, 0x20300008, -20);
    expectRoundTrip<std::int16_t>(c, &Controller::setValueInt16, &Controller::getValueInt16, 0x604B0110,
                                  -300);
    expectRoundTrip<std::int32_t>(c, &Controller::setValueInt32, &Controller::getValueInt32, 0x604C0120,
                                  -70000);
    expectRoundTrip<std::int64_t>(c, &Controller::setValueInt64, &Controller::getValueInt64, 0x20310040,
                                  -0x7fffffffffffffffLL);
    expectRoundTrip<std::uint8_t>(c, &Controller::setValueUInt8, &Controller::getValueUInt8, 0x607E0008, 255);
    expectRoundTrip<std::uint16_t>(c, &Controller::setValueUInt16, &Controller::getValueUInt16, 0x10170010,
                                   65535);
    expectRoundTrip<std::uint32_t>(c, &Controller::setValueUInt32, &Controller::getValueUInt32, 0x10050020,
                                   0xFFFFFFFF);
    // 0x28 is 40, the bit width of this UNSIGNED40 object, and 0xFFFFFFFFFF is the largest value
    // that fits it.
    expectRoundTrip<std::uint64_t>(c, &Controller::setValueUInt64, &Controller::getValueUInt64, 0x20320028,
                                   0xFFFFFFFFFFULL);  // UNSIGNED40
    expectRoundTrip<std::uint64_t>(c, &Controller::setValueUInt64, &Controller::getValueUInt64, 0x20370040,
                                   0xFFFFFFFFFFFFFFFFULL);
    expectRoundTrip<float>(c, &Controller::setValueFloat, &Controller::getValueFloat, 0x20330020, 99.25f);
    expectRoundTrip<double>(c, &Controller::setValueDouble, &Controller::getValueDouble, 0x20340040, -1e-300);
    expectRoundTrip<std::string>(c, &Controller::setValueString, &Controller::getValueString, 0x20350000,
                                 " padded label ");
    // Building the string with an explicit length of 3 keeps the leading zero byte, which a plain
    // literal would treat as the end of the string.
    expectRoundTrip<std::string>(c, &Controller::setValueString, &Controller::getValueString, 0x20360000,
                                 std::string("\x00\x7f\xff", 3));  // OCTET_STRING
}

TEST(ControllerTest, RefusesWrongTypesAccessAndLimits) {
    DriveFixture drive;
    drive.startReady();
    Controller& c = drive.controller;
    std::uint32_t u32 = 0;
    std::int32_t i32 = 0;
    // Each case pairs an operation with the status it must return. The lambdas capture c, u32 and
    // i32 by reference, so the getters write into the locals above. The float object 0x20330000
    // rejects NaN and negative infinity because it has limits of 0 to 100, while the double object
    // 0x20340000 has no limits and accepts NaN. The UNSIGNED40 object rejects 0x10000000000, which
    // needs 41 bits.
    const std::pair<std::function<int()>, int> cases[] = {
        {[&] { return c.setValueUInt16(0x10050000, 1); },
         STATUS_TYPE_MISMATCH},  // UNSIGNED32 through 16 bits
        {[&] { return c.setValueUInt64(0x10050000, 1); }, STATUS_TYPE_MISMATCH},  // and through 64 bits
        {[&] { return c.getValueInt32(0x10050000, i32); }, STATUS_TYPE_MISMATCH},
        {[&] { return c.setValueUInt32(0x10000000, 1); }, STATUS_ACCESS_DENIED},      // ro device type
        {[&] { return c.setValueString(0x100A0000, "2.0"); }, STATUS_ACCESS_DENIED},  // const version
        {[&] { return c.setValueUInt32(0x10180100, 1); },
         STATUS_ACCESS_DENIED},  // identity outside local mode
        {[&] { return c.setValueInt8(0x20300000, 21); }, STATUS_OUT_OF_LIMITS},  // HighLimit 20
        {[&] { return c.setValueFloat(0x20330000, -0.5f); }, STATUS_OUT_OF_LIMITS},
        {[&] { return c.setValueFloat(0x20330000, std::numeric_limits<float>::quiet_NaN()); },
         STATUS_OUT_OF_LIMITS},  // limits 0 to 100
        {[&] { return c.setValueFloat(0x20330000, -std::numeric_limits<float>::infinity()); },
         STATUS_OUT_OF_LIMITS},
        {[&] { return c.setValueDouble(0x20340000, std::numeric_limits<double>::quiet_NaN()); },
         STATUS_OK},  // no limits
        {[&] { return c.setValueUInt64(0x20320000, 0x10000000000ULL); },
         STATUS_OUT_OF_LIMITS},  // past 40 bits
        {[&] { return c.setValueString(0x20350000, "two\nlines"); }, STATUS_OUT_OF_LIMITS},
        {[&] { return c.setValueUInt32(0x10100100, 1); }, STATUS_OUT_OF_LIMITS},  // no "save" signature
        {[&] { return c.getValueUInt32(0x30000000, u32); }, STATUS_NO_SUCH_OBJECT},
        {[&] { return c.setValueUInt32(0x10180900, 1); }, STATUS_NO_SUCH_OBJECT},
    };
    // The cases do not depend on one another; no case here changes a value that a later case
    // relies on.
    for (const auto& [operation, status] : cases) {
        EXPECT_EQ(operation(), status);
    }
    // A refused write must leave the object as it was. The rejected setValueInt8 of 21 left
    // 0x20300000 at -5, the value the fixture's drive begins with.
    std::int8_t unchanged = 0;
    ASSERT_EQ(c.getValueInt8(0x20300000, unchanged), STATUS_OK);
    EXPECT_EQ(unchanged, -5);
}

TEST(ControllerTest, NoDriveAnswersBeforeConnectOrAtAnotherNode) {
    DriveFixture drive;
    ASSERT_EQ(drive.start(), STATUS_OK);
    std::uint32_t value = 0;
    // The node id reads 0 while no drive is connected.
    const auto connectedNodeId = [&drive] {
        // Starting at 0xFF, not 0, means a getter that left nodeId untouched cannot pass as
        // reporting no drive.
        std::uint8_t nodeId = 0xFF;
        EXPECT_EQ(drive.controller.getConnectedNodeId(nodeId), STATUS_OK);
        return nodeId;
    };
    EXPECT_EQ(drive.controller.getValueUInt32(0x10000000, value), STATUS_NOT_CONNECTED);
    EXPECT_EQ(connectedNodeId(), 0);
    // No drive answers at node 6, so this connect fails and the node id stays 0.
    EXPECT_EQ(drive.controller.connect(6), STATUS_NOT_CONNECTED);
    EXPECT_EQ(connectedNodeId(), 0);
    // The device is listed but down, so even node 5 cannot be reached through it. A name that is
    // not listed, such as can9, is refused with INVALID_ARGUMENT instead.
    ASSERT_EQ(drive.controller.setCanDevice("can1"), STATUS_OK);  // listed but down
    EXPECT_EQ(drive.controller.connect(5), STATUS_NOT_CONNECTED);
    EXPECT_EQ(drive.controller.setCanDevice("can9"), STATUS_INVALID_ARGUMENT);
    ASSERT_EQ(drive.controller.setCanDevice("vcan0"), STATUS_OK);
    ASSERT_EQ(drive.controller.connect(5), STATUS_OK);
    EXPECT_EQ(connectedNodeId(), 5);

    // A failed connection leaves no drive connected; connecting to the drive's node again mends it.
    EXPECT_EQ(drive.controller.connect(6), STATUS_NOT_CONNECTED);
    EXPECT_EQ(connectedNodeId(), 0);
    EXPECT_EQ(drive.controller.getValueUInt32(0x10000000, value), STATUS_NOT_CONNECTED);
    ASSERT_EQ(drive.controller.connect(5), STATUS_OK);
    EXPECT_EQ(connectedNodeId(), 5);
    EXPECT_EQ(drive.controller.getValueUInt32(0x10000000, value), STATUS_OK);

    // Built with an empty simulation text, this fixture lists no CAN devices, so no node can be
    // connected.
    DriveFixture empty("");
    ASSERT_EQ(empty.start(), STATUS_OK);
    // The vector starts with one element, so the test proves getCanDevices clears it rather than
    // leaving old entries in place.
    std::vector<ICoreService::CanDeviceInformation> devices{{}};
    EXPECT_EQ(empty.controller.getCanDevices(devices), STATUS_OK);
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(empty.controller.connect(5), STATUS_NOT_CONNECTED);
}

TEST(ControllerTest, DriveBootsPreOperationalAndIsReadyAfterTheBootSteps) {
    DriveFixture drive;
    ASSERT_EQ(drive.start(), STATUS_OK);
    ASSERT_EQ(drive.controller.connect(5), STATUS_OK);
    bool connected = false;
    bool ready = true;
    // After connect the drive is connected but not ready. Each process call runs one boot step,
    // and only after the third call does getConnectionStatus report it ready.
    for (int step = 0; step < 3; ++step) {
        ASSERT_EQ(drive.controller.getConnectionStatus(connected, ready), STATUS_OK);
        EXPECT_TRUE(connected);
        EXPECT_FALSE(ready) << step;
        ASSERT_EQ(drive.canopen->process(), STATUS_OK);
    }
    ASSERT_EQ(drive.controller.getConnectionStatus(connected, ready), STATUS_OK);
    EXPECT_TRUE(ready);
    // RESET_NODE sends the drive back through its boot, so it is not ready again until further
    // process calls.
    ASSERT_EQ(drive.controller.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    ASSERT_EQ(drive.controller.getConnectionStatus(connected, ready), STATUS_OK);
    EXPECT_FALSE(ready);
}

TEST(ControllerTest, SafetyAndMappingWritesNeedPreOperational) {
    DriveFixture drive;
    drive.startReady();
    Controller& c = drive.controller;
    // Writes to SRDO and PDO mapping objects, the safety helpers and commitConfiguration, all of
    // which need the pre-operational state. commitConfiguration is last, so in the second pass it
    // commits what the earlier writes set.
    const std::function<int()> writes[] = {
        [&] { return c.setValueUInt16(0x13010200, 30); },  // SRDO 1 SCT
        [&] { return c.setValueUInt8(0x16000000, 0); },    // RPDO 1 mapping count
        [&] { return c.setSafetyControlWordMapping(ISafeMotionService::SafetyControlWordId{0}, {}); },
        [&] { return c.setSTOParameters(1, {}); },
        [&] { return c.commitConfiguration(); },
    };
    // START_REMOTE_NODE makes the drive operational, where every write in the list must return
    // STATUS_WRONG_NMT_STATE.
    ASSERT_EQ(c.sendNMTCommand(INMTService::START_REMOTE_NODE), STATUS_OK);
    for (const auto& write : writes) {
        EXPECT_EQ(write(), STATUS_WRONG_NMT_STATE);
    }
    // setPIDProfile is allowed while operational, because it touches no safety object.
    EXPECT_EQ(c.setPIDProfile({}), STATUS_OK);  // not a safety object
    ASSERT_EQ(c.sendNMTCommand(INMTService::STOP_REMOTE_NODE), STATUS_OK);
    std::uint32_t value = 0;
    // A stopped drive answers no reads, so even the device type object returns
    // STATUS_NOT_CONNECTED.
    EXPECT_EQ(c.getValueUInt32(0x10000000, value), STATUS_NOT_CONNECTED);
    ASSERT_EQ(c.sendNMTCommand(INMTService::ENTER_PRE_OPERATIONAL), STATUS_OK);
    for (const auto& write : writes) {
        EXPECT_EQ(write(), STATUS_OK);
    }
    // The controller rejects this command value with INVALID_ARGUMENT.
    EXPECT_EQ(c.sendNMTCommand(static_cast<INMTService::NMTCommand>(0x83)), STATUS_INVALID_ARGUMENT);
}

TEST(ControllerTest, StoredValuesSurviveResetAndUnstoredOnesAreLost) {
    DriveFixture drive;
    drive.startReady();
    Controller& c = drive.controller;
    const auto proportional = [&] {
        std::uint32_t value = 0;
        EXPECT_EQ(c.getValueUInt32(0x21000100, value), STATUS_OK);
        return value;
    };
    // 1234 is stored with storeParameters(1) and 999 is only written, so the reset that follows
    // reloads 1234 and drops 999.
    ASSERT_EQ(c.setValueUInt32(0x21000100, 1234), STATUS_OK);
    ASSERT_EQ(c.storeParameters(1), STATUS_OK);
    ASSERT_EQ(c.setValueUInt32(0x21000100, 999), STATUS_OK);
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(proportional(), 1234u);

    // Powered on again, the drive takes its stored state.
    const auto again = drive.powerOnAgain();
    std::uint32_t value = 0;
    ASSERT_EQ(again->getValueUInt32(0x21000100, value), STATUS_OK);
    EXPECT_EQ(value, 1234u);

    // restoreDefaultParameters does not change the value at once; the default of 1000 appears only
    // after the next RESET_NODE.
    ASSERT_EQ(c.restoreDefaultParameters(1), STATUS_OK);
    EXPECT_EQ(proportional(), 1234u);  // defaults return at the next reset
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(proportional(), 1000u);
    // Only storage selector 1 exists, so 2 returns STATUS_NO_SUCH_OBJECT.
    EXPECT_EQ(c.storeParameters(2), STATUS_NO_SUCH_OBJECT);
}

TEST(ControllerTest, LocalModeWritesTheReadOnlyIdentity) {
    DriveFixture drive;
    ASSERT_EQ(drive.start(), STATUS_OK);
    // In local mode the identity object, refused elsewhere outside local mode, can be written, but
    // a const object such as 0x100A stays refused.
    ASSERT_EQ(drive.dispatcher->switchMode(ICANOpenDispatcher::LOCAL_MODE), STATUS_OK);
    ASSERT_EQ(drive.controller.connect(5), STATUS_OK);
    ASSERT_EQ(drive.controller.setValueUInt32(0x10180120, 0xA3C), STATUS_OK);
    EXPECT_EQ(drive.controller.setValueString(0x100A0000, "9"), STATUS_ACCESS_DENIED);  // const stays const
    EXPECT_EQ(drive.dispatcher->switchMode(2), STATUS_INVALID_ARGUMENT);
}

TEST(ControllerTest, InjectedFailuresReturnTheirStatus) {
    // Each fail.<name>=<status> line makes that call return the status; with @n only the nth call
    // fails, counting the calls startReady already made. getIdentity has no @, so both calls
    // return 7.
    DriveFixture drive(test::DRIVE_SIMULATION + "fail.getIdentity=7\nfail.connect=-3@2\nfail.process=9@4\n");
    drive.startReady();
    ICommunicationService::IdentityInfo identity;
    EXPECT_EQ(drive.controller.getIdentity(identity), 7);
    EXPECT_EQ(drive.controller.getIdentity(identity), 7);
    EXPECT_EQ(drive.controller.connect(5), -3);  // the second call
    EXPECT_EQ(drive.canopen->process(), 9);

    const std::pair<std::string, std::function<int(DriveFixture&)>> startFailures[] = {
        {"fail.dispatcherInit=5\n", [](DriveFixture& d) { return d.start(); }},
        {"fail.init=4\n", [](DriveFixture& d) { return d.start(); }},
        {"fail.switchMode=6\n",
         [](DriveFixture& d) {
             // The status of start is ignored here; the case checks the status that switchMode
             // returns.
             d.start();
             return d.dispatcher->switchMode(1);
         }},
    };
    // The expected statuses follow startFailures in the same order, and each case builds a fresh
    // fixture so no failure carries over.
    const int expected[] = {5, 4, 6};
    for (std::size_t i = 0; i < std::size(startFailures); ++i) {
        DriveFixture failing(test::DRIVE_SIMULATION + startFailures[i].first);
        EXPECT_EQ(startFailures[i].second(failing), expected[i]) << startFailures[i].first;
    }
}

// Each case must make init return STATUS_FILE_ERROR and leave edsLoaded false: a missing EDS path,
// an EDS too short to use, and three simulation texts with a bad value, one of them a node id of
// 200, beyond CANopen's range of 1 to 127.
TEST(ControllerTest, InitRefusesUnreadableFiles) {
    const std::pair<std::string, std::string> cases[] = {
        {test::DRIVE_SIMULATION, "/nonexistent/drive.eds"},
        {test::DRIVE_SIMULATION, "broken"},
        {"canInterfaces=vcan0:fast:active:virtual\n", test::BUNDLED_EDS},
        {"driveNodeId=200\n", test::BUNDLED_EDS},
        {"fail.connect=x\n", test::BUNDLED_EDS},
    };
    for (const auto& [simulation, eds] : cases) {
        DriveFixture drive(simulation, eds);
        // The "broken" marker is replaced by a real file in the fixture's folder that holds only
        // one object section.
        if (eds == "broken") {
            drive.config->CANOpenEDSFile = drive.folder.write("broken.eds", "[1000]\nDataType=0x0007\n");
        }
        // init gets a new CANOpenDispatcher built from the same config and CANopen simulation, so
        // each case starts without a loaded EDS.
        EXPECT_EQ(drive.controller.init(drive.config,
                                        std::make_shared<CANOpenDispatcher>(drive.config, drive.canopen)),
                  STATUS_FILE_ERROR)
            << simulation << eds;
        EXPECT_FALSE(drive.config->edsLoaded);
    }
}

}  // namespace
}  // namespace qor::gxlcore
