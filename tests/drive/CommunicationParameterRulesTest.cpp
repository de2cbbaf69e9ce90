/*
 * Drives a ready simulated drive through its communication service operations and checks the
 * CANopen rules they enforce. PDO mapping entries must name existing, mappable objects of the
 * right direction with their true bit length, and the mapped objects must fit one 64-bit frame.
 * COB-IDs and transmission types must lie in the defined ranges, and an SRDO mapping count must
 * come in pairs. Refused writes leave the stored values as they were. The last test checks that
 * written parameters survive storeParameters and a node reset, and that restoreDefaultParameters
 * and a reset bring the defaults back.
 */
#include "qor/canopencore/CommunicationParameterRules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DriveFixture.hpp"
#include "qor/gxlcore/Controller.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::gxlcore {
namespace {

using Mapping = ICommunicationService::PDOMapping;
using Communication = ICommunicationService::PDOCommunication;

// A ready drive whose SDO server, PDO and SRDO parameters are written through the service operations.
class CommunicationParameterRulesTest : public ::testing::Test {
protected:
    void SetUp() override { drive.startReady(); }

    // A failed read is reported with EXPECT_EQ, not ASSERT, so the case loop goes on with whatever
    // the mapping holds.
    Mapping rpdoMapping(std::uint32_t number) {
        Mapping mapping;
        EXPECT_EQ(c.getRPDOMapping(number, mapping), STATUS_OK);
        return mapping;
    }

    Mapping tpdoMapping(std::uint32_t number) {
        Mapping mapping;
        EXPECT_EQ(c.getTPDOMapping(number, mapping), STATUS_OK);
        return mapping;
    }

    test::DriveFixture drive;
    Controller& c = drive.controller;
};

TEST_F(CommunicationParameterRulesTest, AMappingNamesMappableObjectsOfItsDirectionThatFitOneFrame) {
    struct Case {
        std::string what;
        bool transmit;
        Mapping mapping;
        int status;
    };
    // Each entry packs index (16 bits), sub-index (8) and bit length (8): 0x60FF0020 is object
    // 0x60FF sub-index 0 with 32 bits. Two 32-bit entries fill the 64-bit frame, while 32 + 32 +
    // 16 = 80 bits in the last row is refused.
    const Case cases[] = {
        {"controlword received", false, {1, {0x60400010}}, STATUS_OK},
        {"statusword sent", true, {1, {0x60410010}}, STATUS_OK},
        {"target velocity sent", true, {1, {0x60FF0020}}, STATUS_OK},
        {"a 64-bit object fills the frame", false, {1, {0x20310040}}, STATUS_OK},
        {"two 32-bit objects fill the frame", false, {2, {0x60FF0020, 0x60FF0020}}, STATUS_OK},
        {"an entry past the count is kept", true, {1, {0x60410010, 0x10010008}}, STATUS_OK},
        {"a read-only object is not received", false, {1, {0x60410010}}, STATUS_ACCESS_DENIED},
        {"an object that is not mappable", true, {1, {0x60460120}}, STATUS_ACCESS_DENIED},
        {"a mappable object past the count is checked too", false, {0, {0x60410010}}, STATUS_ACCESS_DENIED},
        {"an object the drive does not have", false, {1, {0x99990010}}, STATUS_NO_SUCH_OBJECT},
        {"a length that is not the object's", false, {1, {0x60400020}}, STATUS_TYPE_MISMATCH},
        {"a length of 0", true, {1, {0x60410000}}, STATUS_TYPE_MISMATCH},
        {"a count past the given entries", true, {2, {0x60410010}}, STATUS_OUT_OF_LIMITS},
        {"more than one frame", false, {3, {0x60FF0020, 0x60FF0020, 0x60400010}}, STATUS_OUT_OF_LIMITS},
    };
    // Mapping 2 is read before and after each write, so a refused write is shown to change neither
    // the count nor any entry; every case runs on the state the previous accepted case left.
    for (const auto& [what, transmit, mapping, status] : cases) {
        const Mapping before = transmit ? tpdoMapping(2) : rpdoMapping(2);
        EXPECT_EQ(transmit ? c.setTPDOMapping(2, mapping) : c.setRPDOMapping(2, mapping), status) << what;
        const Mapping after = transmit ? tpdoMapping(2) : rpdoMapping(2);
        if (status == STATUS_OK) {
            EXPECT_EQ(after.count, mapping.count) << what;
            std::uint32_t entry = 0;
            // The object of the mapping record (0x1A01 for TPDO 2, 0x1601 for RPDO 2) is read
            // directly at sub-index 1, which confirms that the record write reached the first
            // entry.
            ASSERT_EQ(c.getValueUInt32(transmit ? 0x1A010100 : 0x16010100, entry), STATUS_OK);
            EXPECT_EQ(entry, mapping.entries[0]) << what;
        } else {
            EXPECT_EQ(after.count, before.count) << what << ": a refused mapping changes nothing";
            EXPECT_EQ(after.entries, before.entries) << what;
        }
    }
    // An entry written on its own is checked the same way.
    EXPECT_EQ(c.setValueUInt32(0x16000300, 0x60410010), STATUS_ACCESS_DENIED);
    // A transmit mapping accepts the 8-bit 0x1001 entry, and a zero entry is accepted as an unused
    // slot.
    EXPECT_EQ(c.setValueUInt32(0x1A000300, 0x10010008), STATUS_OK);
    EXPECT_EQ(c.setValueUInt32(0x1A000300, 0), STATUS_OK);
}

TEST_F(CommunicationParameterRulesTest, COBIDsAndTransmissionTypesStayWithinWhatCANopenDefines) {
    struct Case {
        std::string what;
        std::function<int()> write;
        int status;
    };
    // All cases write RPDO 2, TPDO 2 or SDO server 2 in order. A base frame takes 11 bits, so
    // 0x7FF passes and 0x800 is refused. Receive types 240 and 255 are accepted while 241 and 253
    // are refused; transmit type 252 is accepted while 251 and 245 are refused.
    const Case cases[] = {
        {"highest 11-bit CAN-ID",
         [&] {
             return c.setRPDOCommunication(2, {0x7FF, 1, 254, 0});
         },
         STATUS_OK},
        {"12-bit CAN-ID in a base frame",
         [&] {
             return c.setRPDOCommunication(2, {0x800, 1, 254, 0});
         },
         STATUS_OUT_OF_LIMITS},
        {"SDO server 12-bit CAN-ID",
         [&] {
             return c.setSDOServerParameters(2, {0x800, 0x582});
         },
         STATUS_OUT_OF_LIMITS},
        {"SDO server that stays disabled",
         [&] {
             return c.setSDOServerParameters(2, {0x602, 0x582});
         },
         STATUS_OK},

        {"synchronous receive",
         [&] {
             return c.setRPDOCommunication(2, {0x302, 1, 240, 0});
         },
         STATUS_OK},
        {"reserved receive type",
         [&] {
             return c.setRPDOCommunication(2, {0x302, 1, 241, 0});
         },
         STATUS_OUT_OF_LIMITS},
        {"on request is no receive type",
         [&] {
             return c.setRPDOCommunication(2, {0x302, 1, 253, 0});
         },
         STATUS_OUT_OF_LIMITS},
        {"event-driven receive",
         [&] {
             return c.setRPDOCommunication(2, {0x302, 1, 255, 0});
         },
         STATUS_OK},
        {"reserved transmit type",
         [&] {
             return c.setTPDOCommunication(2, {0x282, 1, 251, 0});
         },
         STATUS_OUT_OF_LIMITS},
        {"transmit on request",
         [&] {
             return c.setTPDOCommunication(2, {0x282, 1, 252, 0});
         },
         STATUS_OK},
        {"transmit type on its own", [&] { return c.setValueUInt8(0x18010200, 245); }, STATUS_OUT_OF_LIMITS},
    };
    for (const auto& [what, write, status] : cases) {
        EXPECT_EQ(write(), status) << what;
    }
    // The refused writes did not overwrite the last accepted ones. RPDO 2 keeps type 255, and TPDO
    // 2 keeps 252 because the lone 245 write was refused. SDO server 2's client-to-server COB-ID
    // keeps its bit 31 disabled flag and reads 0x80000602.
    Communication rpdo;
    ASSERT_EQ(c.getRPDOCommunication(2, rpdo), STATUS_OK);
    EXPECT_EQ(rpdo.transmissionType, 255u);
    std::uint32_t sdo = 0;
    ASSERT_EQ(c.getValueUInt32(0x12010100, sdo), STATUS_OK);
    EXPECT_EQ(sdo, 0x80000602u);
    Communication tpdo;
    ASSERT_EQ(c.getTPDOCommunication(2, tpdo), STATUS_OK);
    EXPECT_EQ(tpdo.transmissionType, 252u);

    // The rule holds for the object as written: the extended frame bit that it keeps allows 29 bits.
    ASSERT_EQ(c.setValueUInt32(0x14010100, 0x20000302), STATUS_OK);
    EXPECT_EQ(c.setRPDOCommunication(2, {0x800, 1, 254, 0}), STATUS_OK);
    std::uint32_t rpdoCobId = 0;
    ASSERT_EQ(c.getValueUInt32(0x14010100, rpdoCobId), STATUS_OK);
    EXPECT_EQ(rpdoCobId, 0x20000800u);
}

TEST_F(CommunicationParameterRulesTest, AnSRDOMapsPairsOfObjectsOfTheDriveWithTheirLength) {
    // All entries go to sub-index 3 of SRDO 1's mapping. 0x6620 sub-index 1 exists with 8 bits, so
    // a 16-bit length is refused, and 0x6620 has no sub-index 9.
    const std::pair<ObjectAddress, int> entries[] = {
        {0x26240008, STATUS_OK},              // PERMANENT_CAN_1
        {0x00000000, STATUS_OK},              // unused
        {0x66200110, STATUS_TYPE_MISMATCH},   // not the object's length
        {0x99990008, STATUS_NO_SUCH_OBJECT},  // no such object
        {0x66200908, STATUS_NO_SUCH_OBJECT},  // no such sub-index
    };
    for (const auto& [entry, status] : entries) {
        EXPECT_EQ(c.setValueUInt32(0x13810300, entry), status) << std::hex << entry;
    }
    // The count 3 is refused because entries pair normal and inverted data; 4 is accepted.
    EXPECT_EQ(c.setValueUInt8(0x13810000, 3), STATUS_OUT_OF_LIMITS);  // normal and inverted data in pairs
    EXPECT_EQ(c.setValueUInt8(0x13810000, 4), STATUS_OK);
    ISRDOService::SRDOMapping mapping;
    // The third entry reads 0 because the zero entry was the last write accepted for sub-index 3;
    // the writes refused after it left it alone.
    ASSERT_EQ(c.getSRDOMapping(1, mapping), STATUS_OK);
    EXPECT_EQ(mapping.entries, (std::vector<ObjectAddress>{0x66200108, 0x66220108, 0, 0}));
}

TEST_F(CommunicationParameterRulesTest, WrittenParametersAreKeptAcrossStoreAndResetAndUndoneByRestore) {
    ASSERT_EQ(c.setSDOServerParameters(2, {0x611, 0x591}), STATUS_OK);
    ASSERT_EQ(c.setTPDOCommunication(3, {0x383, 1, 1, 250}), STATUS_OK);
    ASSERT_EQ(c.setTPDOMapping(3, {2, {0x60410010, 0x606C0020}}), STATUS_OK);
    ASSERT_EQ(c.storeParameters(1), STATUS_OK);
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);

    ICommunicationService::SDOServerParameters sdo;
    ASSERT_EQ(c.getSDOServerParameters(2, sdo), STATUS_OK);
    EXPECT_EQ(sdo.cobIdServerClient, 0x591u);
    Communication tpdo;
    ASSERT_EQ(c.getTPDOCommunication(3, tpdo), STATUS_OK);
    EXPECT_EQ(tpdo.cobId, 0x383);
    EXPECT_EQ(tpdo.enable, 1);
    EXPECT_EQ(tpdo.eventTimer, 250);
    EXPECT_EQ(tpdoMapping(3).entries, (std::vector<ObjectAddress>{0x60410010, 0x606C0020}));

    // After restore and a second reset, SDO server 2's server-to-client COB-ID reads 0, TPDO 3 is
    // disabled and its mapping count is 0.
    ASSERT_EQ(c.restoreDefaultParameters(1), STATUS_OK);
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    ASSERT_EQ(c.getSDOServerParameters(2, sdo), STATUS_OK);
    EXPECT_EQ(sdo.cobIdServerClient, 0u);
    ASSERT_EQ(c.getTPDOCommunication(3, tpdo), STATUS_OK);
    EXPECT_EQ(tpdo.enable, 0);
    EXPECT_EQ(tpdoMapping(3).count, 0);
}

}  // namespace
}  // namespace qor::gxlcore
