/*
 * Checks that the Controller's service operations on a ready simulated drive write and read the
 * object-dictionary entries behind them. These cover manufacturer, velocity-mode and safety
 * records, identity data, communication, PDO and SRDO records, and the CAN interfaces. Each test
 * sets values through a record operation and reads the underlying objects back with u(). Several
 * tests use the same order of calls: write, storeParameters, RESET_NODE, then
 * restoreDefaultParameters and RESET_NODE. They show that values survive a reset only when stored
 * and that defaults return only with a reset.
 */
#include "qor/gxlcore/Controller.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "DriveFixture.hpp"
#include "qor/canopencore/SRDOSignature.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::gxlcore {
namespace {

// A ready drive, and the objects that each service operation writes, read back with typed access.
class ControllerServicesTest : public ::testing::Test {
protected:
    void SetUp() override { drive.startReady(); }

    // Tries getValueUInt32, then UInt16, then UInt8, takes the first read that returns STATUS_OK
    // and widens it to 64 bits. Only when all three fail is the bool read made, and its failure is
    // reported with the address in hex.
    std::uint64_t u(ObjectAddress address) {
        std::uint64_t value = 0;
        std::uint32_t u32 = 0;
        std::uint16_t u16 = 0;
        std::uint8_t u8 = 0;
        bool b = false;
        if (c.getValueUInt32(address, u32) == STATUS_OK) {
            value = u32;
        } else if (c.getValueUInt16(address, u16) == STATUS_OK) {
            value = u16;
        } else if (c.getValueUInt8(address, u8) == STATUS_OK) {
            value = u8;
        } else {
            EXPECT_EQ(c.getValueBool(address, b), STATUS_OK) << std::hex << address;
            value = b;
        }
        return value;
    }

    test::DriveFixture drive;
    Controller& c = drive.controller;
};

TEST_F(ControllerServicesTest, ManufacturerAndVelocityRecordsWriteTheirObjects) {
    // The five PID fields land in sub-indices 1 to 5 of 0x2100, so 11 is at sub-index 1 and the
    // fifth value, 55, is at sub-index 5.
    ASSERT_EQ(c.setPIDProfile({11, 22, 33, 44, 55}), STATUS_OK);
    EXPECT_EQ(u(0x21000100), 11u);
    EXPECT_EQ(u(0x21000500), 55u);
    IManufacturerService::PIDProfile pid;
    ASSERT_EQ(c.getPIDProfile(pid), STATUS_OK);
    EXPECT_EQ(pid.integralAntiWindupTimeConstant, 44u);

    // The twelve values go to the velocity objects field by field. The second, 20, lands at 0x6046
    // sub-index 2, the eighth, 80, at 0x604A sub-index 2, and the ninth, 2, in the signed 16-bit
    // 0x604B sub-index 1.
    IVelocityModeService::VelocityModeParameters velocity{10, 20, 30, 40, 50, 60, 70, 80, 2, 3, 4, 5};
    ASSERT_EQ(c.setVelocityModeParameters(velocity), STATUS_OK);
    EXPECT_EQ(u(0x60460200), 20u);
    EXPECT_EQ(u(0x604A0200), 80u);
    std::int16_t numerator = 0;
    ASSERT_EQ(c.getValueInt16(0x604B0100, numerator), STATUS_OK);
    EXPECT_EQ(numerator, 2);
    // The factors are signed objects: negative ones are read and written as they are.
    velocity.dimensionFactorNumerator = -70000;
    ASSERT_EQ(c.setVelocityModeParameters(velocity), STATUS_OK);
    std::int32_t dimension = 0;
    ASSERT_EQ(c.getValueInt32(0x604C0100, dimension), STATUS_OK);
    EXPECT_EQ(dimension, -70000);
    // A direct 16-bit write of -1 to 0x604B sub-index 2 appears as setPointFactorDenominator in
    // the record read, so the record and the object hold one value.
    ASSERT_EQ(c.setValueInt16(0x604B0200, -1), STATUS_OK);
    IVelocityModeService::VelocityModeParameters read;
    ASSERT_EQ(c.getVelocityModeParameters(read), STATUS_OK);
    EXPECT_EQ(read.setPointFactorDenominator, -1);
    EXPECT_EQ(read.dimensionFactorNumerator, -70000);
    EXPECT_EQ(read.quickStopDeltaTime, 80u);

    // Supply 1 is 0x2010 sub-index 2, and supply index 2 is refused. setPolarity(true) sets 0x607E
    // to 0xC0, and the brake flag sets 0x2760 to 1.
    ASSERT_EQ(c.setSupplyState(1, false), STATUS_OK);
    EXPECT_EQ(u(0x20100200), 0u);
    EXPECT_EQ(c.setSupplyState(2, true), STATUS_INVALID_ARGUMENT);
    ASSERT_EQ(c.setPolarity(true), STATUS_OK);
    EXPECT_EQ(u(0x607E0000), 0xC0u);
    ASSERT_EQ(c.setExternalBrakePresence(true), STATUS_OK);
    EXPECT_EQ(u(0x27600000), 1u);
}

TEST_F(ControllerServicesTest, IdentityAndProductObjects) {
    ICommunicationService::IdentityInfo identity;
    ASSERT_EQ(c.getIdentity(identity), STATUS_OK);
    EXPECT_EQ(identity.vendorId, 0xA3Cu);
    EXPECT_EQ(identity.productCode, 3u);
    std::string reference;
    std::string version;
    std::uint32_t number = 0;
    std::uint32_t revision = 0;
    ASSERT_EQ(c.getProductReference(reference), STATUS_OK);
    ASSERT_EQ(c.getSoftwareVersion(version), STATUS_OK);
    ASSERT_EQ(c.getHardwareNumber(number), STATUS_OK);
    ASSERT_EQ(c.getHardwareRevision(revision), STATUS_OK);
    EXPECT_EQ(reference, "RVQ-S40");  // a qor_ref of the bundled catalogue
    EXPECT_EQ(version, "1.4.2");
    EXPECT_EQ(number, 12u);
    EXPECT_EQ(revision, 1u);
}

// The device settings, velocity mode and PID profile as the service operations read them.
std::vector<std::int64_t> settingsOf(Controller& c) {
    // Returns 22 values in a fixed order: five PID fields, twelve velocity fields, supplies 0 and
    // 1, polarity, and 0x6091 sub-indices 1 and 2. All are widened to int64_t so signed and
    // unsigned values compare in one vector.
    IManufacturerService::PIDProfile pid;
    IVelocityModeService::VelocityModeParameters v;
    bool canSupply = false;
    bool canIoSupply = false;
    bool polarity = false;
    std::uint32_t motor = 0;
    std::uint32_t shaft = 0;
    EXPECT_EQ(c.getPIDProfile(pid), STATUS_OK);
    EXPECT_EQ(c.getVelocityModeParameters(v), STATUS_OK);
    EXPECT_EQ(c.getSupplyState(0, canSupply), STATUS_OK);
    EXPECT_EQ(c.getSupplyState(1, canIoSupply), STATUS_OK);
    EXPECT_EQ(c.getPolarity(polarity), STATUS_OK);
    EXPECT_EQ(c.getValueUInt32(0x60910120, motor), STATUS_OK);
    EXPECT_EQ(c.getValueUInt32(0x60910220, shaft), STATUS_OK);
    return {pid.proportional,
            pid.integral,
            pid.derivative,
            pid.integralAntiWindupTimeConstant,
            pid.derivativeFilterTimeConstant,
            v.minAmount,
            v.maxAmount,
            v.accelerationDeltaSpeed,
            v.accelerationDeltaTime,
            v.decelerationDeltaSpeed,
            v.decelerationDeltaTime,
            v.quickStopDeltaSpeed,
            v.quickStopDeltaTime,
            v.setPointFactorNumerator,
            v.setPointFactorDenominator,
            v.dimensionFactorNumerator,
            v.dimensionFactorDenominator,
            canSupply,
            canIoSupply,
            polarity,
            motor,
            shaft};
}

TEST_F(ControllerServicesTest, SettingsSurviveStoreAndResetUntilTheDefaultsAreRestored) {
    // Both vectors follow settingsOf's order. In written only supply 0 is switched off, so
    // canIoSupply stays 1, and the two 0x6091 values become 7 and 3.
    const std::vector<std::int64_t> defaults{1000, 10, 0, 50, 5, 0, 3000, 1000, 1, 1000, 1,
                                             1000, 1,  1, 1,  1, 1, 1,    1,    0, 1,    1};
    const std::vector<std::int64_t> written{11, 22, 33, 44, 55, 10, 20, 30, 40, 50, 60,
                                            70, 80, -2, 3,  -4, 5,  0,  1,  1,  7,  3};
    EXPECT_EQ(settingsOf(c), defaults);
    ASSERT_EQ(c.setPIDProfile({11, 22, 33, 44, 55}), STATUS_OK);
    ASSERT_EQ(c.setVelocityModeParameters({10, 20, 30, 40, 50, 60, 70, 80, -2, 3, -4, 5}), STATUS_OK);
    ASSERT_EQ(c.setSupplyState(0, false), STATUS_OK);
    ASSERT_EQ(c.setPolarity(true), STATUS_OK);
    ASSERT_EQ(c.setValueUInt32(0x60910120, 7), STATUS_OK);
    ASSERT_EQ(c.setValueUInt32(0x60910220, 3), STATUS_OK);
    EXPECT_EQ(settingsOf(c), written);

    ASSERT_EQ(c.storeParameters(1), STATUS_OK);
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(settingsOf(c), written);
    ASSERT_EQ(c.restoreDefaultParameters(1), STATUS_OK);
    EXPECT_EQ(settingsOf(c), written) << "the defaults return at the next reset";
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(settingsOf(c), defaults);
}

TEST_F(ControllerServicesTest, CommunicationRecordsWriteTheirObjects) {
    // Bit timing and node id go to 0x2020 sub-indices 1 and 2; a negative bit timing and node id 0
    // are both refused with STATUS_OUT_OF_LIMITS.
    ASSERT_EQ(c.setNetParameters({3, 9, true}), STATUS_OK);
    EXPECT_EQ(u(0x20200100), 3u);
    EXPECT_EQ(u(0x20200200), 9u);
    EXPECT_EQ(c.setNetParameters({-1, 9, true}), STATUS_OUT_OF_LIMITS);
    EXPECT_EQ(c.setNetParameters({3, 0, true}), STATUS_OUT_OF_LIMITS);  // node id 1 to 127
    ASSERT_EQ(c.setComParameters({0x81, 250}), STATUS_OK);
    EXPECT_EQ(u(0x10050000), 0x81u);
    EXPECT_EQ(u(0x10170000), 250u);
    // Error class 2 with NMT_STOP writes 2 to 0x1029 sub-index 2. Class 4 is refused as an invalid
    // argument, and a behaviour of -1 as out of limits.
    ASSERT_EQ(c.setErrorBehavior(2, IEMCYService::NMT_STOP), STATUS_OK);
    EXPECT_EQ(u(0x10290200), 2u);
    EXPECT_EQ(c.setErrorBehavior(4, IEMCYService::NMT_STOP), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(c.setErrorBehavior(1, static_cast<IEMCYService::ErrorBehavior>(-1)), STATUS_OUT_OF_LIMITS);

    // SDO server 3's write keeps bit 31 above the new COB-ID, and server 5 is refused as an
    // invalid argument.
    ICommunicationService::SDOServerParameters sdo;
    ASSERT_EQ(c.getSDOServerParameters(1, sdo), STATUS_OK);
    EXPECT_EQ(sdo.cobIdClientServer, 0x605u);  // $NODEID+0x600
    ASSERT_EQ(c.setSDOServerParameters(3, {0x611, 0x591}), STATUS_OK);
    EXPECT_EQ(u(0x12020200), 0x80000591u) << "still disabled: the record has no valid flag";
    EXPECT_EQ(c.setSDOServerParameters(5, {}), STATUS_INVALID_ARGUMENT);
}

// A record's 16-bit COB-ID field over its 32-bit object, read and written through the record's operations.
struct COBIDField {
    std::string what;
    ObjectAddress object;
    std::uint32_t held;  // flags above the field
    // read and write go through the whole record, so the test also shows that a record write
    // leaves the object's high bits alone.
    std::function<int(std::uint16_t&)> read;
    std::function<int(std::uint16_t)> write;
};

// read copies the member out of a freshly read record. write reads the record first and returns
// any failing status without writing; otherwise it changes only that member before setting the
// whole record, so the record's other fields keep their current values.
template <class Record, class Get, class Set>
COBIDField cobIdField(std::string what, ObjectAddress object, std::uint32_t held, Get get, Set set,
                      std::uint16_t Record::*field) {
    return {std::move(what), object, held,
            [=](std::uint16_t& value) {
                Record record{};
                const int status = get(record);
                value = record.*field;
                return status;
            },
            [=](std::uint16_t value) {
                Record record{};
                if (const int status = get(record); status != STATUS_OK) {
                    return status;
                }
                record.*field = value;
                return set(record);
            }};
}

TEST_F(ControllerServicesTest, COBIDFieldsAreTheObjectsLowBitsAndWritesKeepTheBitsAbove) {
    using Com = ICommunicationService::ComParameters;
    using SDO = ICommunicationService::SDOServerParameters;
    using PDO = ICommunicationService::PDOCommunication;
    using SRDO = ISRDOService::SRDOCommunication;
    const auto com = [&](Com& r) { return c.getComParameters(r); };
    const auto setCom = [&](const Com& r) { return c.setComParameters(r); };
    const auto sdo = [&](SDO& r) { return c.getSDOServerParameters(1, r); };
    const auto setSDO = [&](const SDO& r) { return c.setSDOServerParameters(1, r); };
    const auto rpdo = [&](PDO& r) { return c.getRPDOCommunication(1, r); };
    const auto setRPDO = [&](const PDO& r) { return c.setRPDOCommunication(1, r); };
    const auto tpdo = [&](PDO& r) { return c.getTPDOCommunication(1, r); };
    const auto setTPDO = [&](const PDO& r) { return c.setTPDOCommunication(1, r); };
    const auto srdo = [&](SRDO& r) {
        ISRDOService::SRDODirection direction = 0;
        std::uint16_t extra = 0;
        return c.getSRDOCommunication(1, direction, r, extra);
    };
    const auto setSRDO = [&](const SRDO& r) { return c.setSRDOCommunication(1, r); };
    // held puts flags above the 16-bit field. For example, the SYNC producer's 0x40000080 reads as
    // 0x0080, and writing 0x0081 must leave 0x40000081. In the SDO and RPDO rows bit 31 marks them
    // disabled, and bit 29 gives the RPDO an extended frame.
    const COBIDField fields[] = {
        cobIdField("SYNC producer", 0x10050000, 0x40000080, com, setCom, &Com::syncCobId),
        cobIdField("disabled SDO server, client to server", 0x12000100, 0x80000605, sdo, setSDO,
                   &SDO::cobIdClientServer),
        cobIdField("disabled SDO server, server to client", 0x12000200, 0x80000585, sdo, setSDO,
                   &SDO::cobIdServerClient),
        cobIdField("disabled RPDO in an extended frame", 0x14000100, 0xA0012345, rpdo, setRPDO, &PDO::cobId),
        cobIdField("TPDO without RTR", 0x18000100, 0x40000185, tpdo, setTPDO, &PDO::cobId),
        cobIdField("SRDO, first COB-ID", 0x13010500, 0x20000101, srdo, setSRDO, &SRDO::cobId1),
        cobIdField("SRDO, second COB-ID", 0x13010600, 0x20000102, srdo, setSRDO, &SRDO::cobId2),
    };
    // Setting the raw object first and then going through the record checks both directions. The
    // field equals held & 0xFFFF, an unchanged write leaves held, and value + 1 moves only the low
    // bits.
    for (const auto& [what, object, held, read, write] : fields) {
        ASSERT_EQ(c.setValueUInt32(object, held), STATUS_OK) << what;
        std::uint16_t value = 0;
        ASSERT_EQ(read(value), STATUS_OK) << what;
        EXPECT_EQ(value, held & 0xFFFF) << what;
        ASSERT_EQ(write(value), STATUS_OK) << what;
        EXPECT_EQ(u(object), held) << what << ": written back unchanged";
        ASSERT_EQ(write(static_cast<std::uint16_t>(value + 1)), STATUS_OK) << what;
        EXPECT_EQ(u(object), held + 1) << what << ": the bits above the field are kept";
    }
}

TEST_F(ControllerServicesTest, PDOsWriteCommunicationAndMapping) {
    // TPDO 2's COB-ID, type and event timer go to 0x1801 sub-indices 1, 2 and 5. Clearing enable
    // sets bit 31 rather than removing the ID, and the record still reports cobId 0x282.
    ASSERT_EQ(c.setTPDOCommunication(2, {0x282, 1, 254, 50}), STATUS_OK);
    EXPECT_EQ(u(0x18010100), 0x282u);
    EXPECT_EQ(u(0x18010200), 254u);
    EXPECT_EQ(u(0x18010500), 50u);
    ASSERT_EQ(c.setTPDOCommunication(2, {0x282, 0, 254, 50}), STATUS_OK);
    EXPECT_EQ(u(0x18010100), 0x80000282u);  // disabled: bit 31 set
    ICommunicationService::PDOCommunication communication;
    ASSERT_EQ(c.getTPDOCommunication(2, communication), STATUS_OK);
    EXPECT_EQ(communication.enable, 0);
    EXPECT_EQ(communication.cobId, 0x282);
    // Type 256 is refused, leaving RPDO 1's type object at 0xFF. RPDO number 0 is an invalid
    // argument.
    EXPECT_EQ(c.setRPDOCommunication(1, {0x205, 1, 256, 0}), STATUS_OUT_OF_LIMITS);  // type is 8 bits
    EXPECT_EQ(u(0x14000200), 0xFFu);
    EXPECT_EQ(c.getRPDOCommunication(0, communication), STATUS_INVALID_ARGUMENT);

    // The record sets the count at sub-index 0 and the first entry at sub-index 1. TPDO 1's
    // mapping still reads its two default entries.
    ASSERT_EQ(c.setRPDOMapping(1, {1, {0x60400010}}), STATUS_OK);
    EXPECT_EQ(u(0x16000000), 1u);
    EXPECT_EQ(u(0x16000100), 0x60400010u);
    EXPECT_EQ(u(0x16000200), 0u);  // the earlier second entry is cleared
    ICommunicationService::PDOMapping mapping;
    ASSERT_EQ(c.getTPDOMapping(1, mapping), STATUS_OK);
    EXPECT_EQ(mapping.entries, (std::vector<ObjectAddress>{0x60410010, 0x606C0020}));
    // A count of 9 with no entries is past the limit, while nine entries under a count of 1 fail
    // with STATUS_NO_SUCH_OBJECT instead.
    EXPECT_EQ(c.setRPDOMapping(2, {9, {}}), STATUS_OUT_OF_LIMITS);
    EXPECT_EQ(c.setRPDOMapping(2, {1, std::vector<ObjectAddress>(9, 0x60400010)}), STATUS_NO_SUCH_OBJECT);
}

TEST_F(ControllerServicesTest, SRDOWritesClearTheValidFlagAndCommitSignsThem) {
    // 0x13FE reads 0xA5 before the write. setSRDOCommunication(9, ...) drops it to 0, and
    // commitConfiguration sets it back and writes a signature to 0x13FF sub-index 9.
    EXPECT_EQ(u(0x13FE0000), 0xA5u);
    ISRDOService::SRDOCommunication communication{true, 40, 30, 254, 0x11F, 0x120};
    ASSERT_EQ(c.setSRDOCommunication(9, communication), STATUS_OK);
    EXPECT_EQ(u(0x13090200), 40u);
    EXPECT_EQ(u(0x13090600), 0x120u);
    EXPECT_EQ(u(0x26300900), 1u);
    EXPECT_EQ(u(0x13FE0000), 0u);
    ASSERT_EQ(c.commitConfiguration(), STATUS_OK);
    EXPECT_EQ(u(0x13FE0000), 0xA5u);
    std::uint16_t signature = 0;
    // accessDrive reaches node 5's simulated drive directly, so the expected signature is computed
    // from its dictionary rather than read through the Controller.
    drive.canopen->accessDrive(5, [&](canopencore::SimulatedDrive& d) {
        return canopencore::srdoSignature(d.dictionary(), 9, signature);
    });
    EXPECT_EQ(u(0x13FF0900), signature);

    // direction starts at 9, so reading 2 shows that the getter overwrote it. SRDO 1 reads as
    // valid with two 8-bit mapping entries, and SRDO 3 is an invalid argument.
    ISRDOService::SRDODirection direction = 9;
    std::uint16_t extra = 0;
    ISRDOService::SRDOCommunication read;
    ASSERT_EQ(c.getSRDOCommunication(1, direction, read, extra), STATUS_OK);
    EXPECT_EQ(direction, 2u);  // receive
    EXPECT_TRUE(read.valid);
    ISRDOService::SRDOMapping mapping;
    ASSERT_EQ(c.getSRDOMapping(1, mapping), STATUS_OK);
    EXPECT_EQ(mapping.entries, (std::vector<ObjectAddress>{0x66200108, 0x66220108}));
    EXPECT_EQ(c.getSRDOMapping(3, mapping), STATUS_INVALID_ARGUMENT);
}

TEST_F(ControllerServicesTest, TheSafetyConfigurationIsKeptAcrossResetOnlyWhenStoredAndRestoreUndoesIt) {
    using Id = ISafeMotionService::SafetyControlWordId;
    // One change sets SRDO 1's COB-IDs to 0x181 and 0x182 with valid false, maps control word 0
    // starting with code 9, and commits. This gives 0x13FF sub-index 1 a signature unlike the
    // default.
    const auto change = [&] {
        ASSERT_EQ(c.setSRDOCommunication(1, {false, 40, 30, 254, 0x181, 0x182}), STATUS_OK);
        ASSERT_EQ(c.setSafetyControlWordMapping(Id{0}, {9, 8, 7, 6, 5, 4, 3, 2}), STATUS_OK);
        ASSERT_EQ(c.commitConfiguration(), STATUS_OK);
    };
    const std::uint64_t defaultSignature = u(0x13FF0100);
    change();
    const std::uint64_t signature = u(0x13FF0100);
    EXPECT_NE(signature, defaultSignature);
    // Without storeParameters, the reset brings back SRDO 1's default first COB-ID 0x101.
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(u(0x13010500), 0x101u);  // not stored: lost

    change();
    // Once stored, the change survives the reset with 0x13FE still at 0xA5 and the same signature.
    // Restore plus reset then gives back 0x101, code 0x2700 for control word 0 and the default
    // signature.
    ASSERT_EQ(c.storeParameters(1), STATUS_OK);
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(u(0x13010500), 0x181u);
    EXPECT_EQ(u(0x26300100), 0u);
    EXPECT_EQ(u(0x26400100), 9u);
    EXPECT_EQ(u(0x13FE0000), 0xA5u);
    EXPECT_EQ(u(0x13FF0100), signature);

    ASSERT_EQ(c.restoreDefaultParameters(1), STATUS_OK);
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(u(0x13010500), 0x101u);
    EXPECT_EQ(u(0x26400100), 0x2700u);
    EXPECT_EQ(u(0x13FE0000), 0xA5u);
    EXPECT_EQ(u(0x13FF0100), defaultSignature);
}

TEST_F(ControllerServicesTest, SafetyFunctionsWriteTheirObjects) {
    using Id = ISafeMotionService::SafetyControlWordId;
    // Control word id 10 writes its eight codes to 0x264A, the eighth at sub-index 8, while id 11
    // is refused. Status word id 8 writes to 0x2668.
    const ISafeMotionService::SafetyWordMapping codes{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(c.setSafetyControlWordMapping(Id{10}, codes), STATUS_OK);
    EXPECT_EQ(u(0x264A0800), 8u);
    EXPECT_EQ(c.setSafetyControlWordMapping(Id{11}, codes), STATUS_INVALID_ARGUMENT);
    ASSERT_EQ(c.setSafetyStatusWordMapping(ISafeMotionService::SafetyStatusWordId{8}, codes), STATUS_OK);
    EXPECT_EQ(u(0x26680100), 1u);

    // STO 1's second field goes to 0x2700 sub-index 2, and 4 is refused. STO 2, SLS 9 and SBC 4
    // are invalid arguments. Each function writes its own object, e.g. SLS 8's third field, 3,
    // goes to 0x2737 sub-index 3.
    ASSERT_EQ(c.setSTOParameters(1, {true, 2}), STATUS_OK);
    EXPECT_EQ(u(0x27000200), 2u);
    EXPECT_EQ(c.setSTOParameters(1, {true, 4}), STATUS_OUT_OF_LIMITS);  // SBC 0 to 3
    EXPECT_EQ(c.setSTOParameters(2, {}), STATUS_INVALID_ARGUMENT);
    ASSERT_EQ(c.setSMSParameters(1, {100, 200, false}), STATUS_OK);
    EXPECT_EQ(u(0x27100200), 200u);
    ASSERT_EQ(c.setSDIParameters(2, 77), STATUS_OK);
    EXPECT_EQ(u(0x27210000), 77u);
    ASSERT_EQ(c.setSLSParameters(8, {1, 2, 3, false}), STATUS_OK);
    EXPECT_EQ(u(0x27370300), 3u);
    EXPECT_EQ(c.setSLSParameters(9, {}), STATUS_INVALID_ARGUMENT);
    ASSERT_EQ(c.setSLSaParameters(1, {1, 2, 3, 4, 5, 6, true}), STATUS_OK);
    EXPECT_EQ(u(0x27400600), 6u);

    ISafeMotionService::SLSaParameters slsa;
    std::uint16_t extra = 0;
    ASSERT_EQ(c.getSLSaParameters(1, slsa, extra), STATUS_OK);
    EXPECT_EQ(slsa.negativeVelocityLimit, 5u);
    std::uint16_t delay = 0;
    ASSERT_EQ(c.getSBCParameters(3, delay, extra), STATUS_OK);
    EXPECT_EQ(delay, 200u);
    EXPECT_EQ(c.getSBCParameters(4, delay, extra), STATUS_INVALID_ARGUMENT);
}

TEST_F(ControllerServicesTest, CANInterfacesAreTheListedOnes) {
    // Two interfaces are listed, the second being can1, neither active nor virtual; the core
    // starts on vcan0 at 1000000.
    std::vector<ICoreService::CanDeviceInformation> devices;
    ASSERT_EQ(c.getCanDevices(devices), STATUS_OK);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1].name, "can1");
    EXPECT_FALSE(devices[1].active);
    EXPECT_FALSE(devices[1].vcan);
    std::string name;
    std::uint32_t bitrate = 0;
    ASSERT_EQ(c.getCanDevice(name), STATUS_OK);
    ASSERT_EQ(c.getConnectionParameter(bitrate), STATUS_OK);
    EXPECT_EQ(name, "vcan0");
    EXPECT_EQ(bitrate, 1000000u);

    // The interface whose settings the core is handed becomes the one it connects over.
    ASSERT_EQ(c.setCanDeviceParameters({"can1", 250000, true, false}), STATUS_OK);
    ASSERT_EQ(c.getCanDevices(devices), STATUS_OK);
    EXPECT_TRUE(devices[1].active);
    EXPECT_EQ(devices[1].bitrate, 250000u);
    // The unknown can7 is refused and leaves can1 as the interface in use. Connecting to node 5
    // over can1 works until can1 is set inactive.
    EXPECT_EQ(c.setCanDeviceParameters({"can7", 1000000, true, false}), STATUS_INVALID_ARGUMENT);
    ASSERT_EQ(c.getCanDevice(name), STATUS_OK);
    ASSERT_EQ(c.getConnectionParameter(bitrate), STATUS_OK);
    EXPECT_EQ(name, "can1");
    EXPECT_EQ(bitrate, 250000u);
    ASSERT_EQ(c.connect(5), STATUS_OK);
    ICommunicationService::IdentityInfo identity;
    EXPECT_EQ(c.getIdentity(identity), STATUS_OK);
    ASSERT_EQ(c.setCanDeviceParameters({"can1", 250000, false, false}), STATUS_OK);
    EXPECT_EQ(c.getIdentity(identity), STATUS_NOT_CONNECTED) << "the interface in use is down";
}

TEST_F(ControllerServicesTest, CANSettingsAreKeptByStoreAndResetAndUndoneByRestore) {
    // Gathers the net and com records, the 32-bit object 0x1014 and error class 3's behaviour into
    // one tuple. The element types match defaults and applied exactly, so EXPECT_EQ compares them
    // element by element.
    const auto settings = [&] {
        ICommunicationService::NetParameters net;
        ICommunicationService::ComParameters com;
        std::uint32_t emcy = 0;
        IEMCYService::ErrorBehavior warning{};
        EXPECT_EQ(c.getNetParameters(net), STATUS_OK);
        EXPECT_EQ(c.getComParameters(com), STATUS_OK);
        EXPECT_EQ(c.getValueUInt32(0x10140020, emcy), STATUS_OK);
        EXPECT_EQ(c.getErrorBehavior(3, warning), STATUS_OK);
        return std::tuple{net.bitTiming,    net.nodeId, net.rtActivated,          com.syncCobId,
                          com.producerTime, emcy,       static_cast<int>(warning)};
    };
    // 0x85 is 0x80 plus node id 5. Every element of applied differs from defaults, and NMT_STOP
    // reads back as 2.
    const auto defaults =
        std::tuple{0, std::uint8_t{5}, false, std::uint16_t{0x80}, std::uint16_t{0}, 0x85u, 0};
    EXPECT_EQ(settings(), defaults);

    ASSERT_EQ(c.setNetParameters({4, 9, true}), STATUS_OK);
    ASSERT_EQ(c.setComParameters({0x81, 250}), STATUS_OK);
    ASSERT_EQ(c.setValueUInt32(0x10140020, 0x99), STATUS_OK);
    ASSERT_EQ(c.setErrorBehavior(3, IEMCYService::NMT_STOP), STATUS_OK);
    const auto applied =
        std::tuple{4, std::uint8_t{9}, true, std::uint16_t{0x81}, std::uint16_t{250}, 0x99u, 2};
    ASSERT_EQ(c.storeParameters(1), STATUS_OK);
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(settings(), applied);
    // The node id is a setting the drive keeps: it still answers where it was connected.
    std::uint8_t connected = 0;
    ASSERT_EQ(c.getConnectedNodeId(connected), STATUS_OK);
    EXPECT_EQ(connected, 5u);

    ASSERT_EQ(c.restoreDefaultParameters(1), STATUS_OK);
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(settings(), defaults);
}

}  // namespace
}  // namespace qor::gxlcore
