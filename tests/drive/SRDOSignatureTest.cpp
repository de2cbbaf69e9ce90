/*
 * Checks the SRDO signature in two ways. The CRC routine is tested against its check value, and
 * each signature stored in the bundled drive's dictionary is compared with the one computed from
 * that dictionary.
 */
#include "qor/canopencore/SRDOSignature.hpp"

#include <gtest/gtest.h>

#include "DriveFixture.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::canopencore {
namespace {

TEST(SRDOSignatureTest, IsTheCRC16CCITTWithStartValueZero) {
    EXPECT_EQ(crc16CCITT({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x31C3);
    EXPECT_EQ(crc16CCITT({}), 0x0000);
}

TEST(SRDOSignatureTest, TheBundledDefaultsCarryTheirSignatures) {
    gxlcore::test::DriveFixture drive;
    drive.startReady();
    drive.canopen->accessDrive(5, [](SimulatedDrive& d) {
        for (const std::uint8_t number : {1, 2, 9, 10, 11, 12, 13, 14, 15, 16}) {
            std::uint16_t signature = 0;
            EXPECT_EQ(srdoSignature(d.dictionary(), number, signature), gxlcore::STATUS_OK);
            // Each signature sits at index 0x13FF with the SRDO number as sub-index, as addressOf
            // builds it.
            const DictionaryEntry* stored = d.dictionary().find(ObjectDictionary::addressOf(0x13FF, number));
            EXPECT_EQ(std::get<std::uint64_t>(stored->value), signature) << int(number);
        }
        EXPECT_EQ(std::get<std::uint64_t>(d.dictionary().find(0x13FE0000)->value), 0xA5u);
        return 1;
    });
}

}  // namespace
}  // namespace qor::canopencore
