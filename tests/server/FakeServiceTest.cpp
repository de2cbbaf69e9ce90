/*
 * Tests FakeService, the test double for the drive service. Each call appends a text line with its
 * inputs: addresses as 0x and eight hex digits, strings quoted, booleans as words, enums as
 * numbers, and getters with inputs only. failOn injects a status for every call of a name, or only
 * for its nth call. Getters answer from the values and supplyStates maps, with zero or false
 * defaults and a type check, and exportDCF writes exportedDCF to the path that importDCF reads
 * back.
 */
#include "support/FakeService.hpp"

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qor/gxlcore/Status.hpp"
#include "support/TempDir.hpp"

namespace qor::config_server::test {
namespace {

using qor::gxlcore::STATUS_FILE_ERROR;
using qor::gxlcore::STATUS_OK;
using qor::gxlcore::STATUS_TYPE_MISMATCH;
using testing::ElementsAre;

TEST(FakeServiceTest, RecordsEachCallWithItsInputs) {
    FakeService fake;
    const struct {
        std::function<int(FakeService&)> call;
        const char* line;
    } cases[] = {
        {[](auto& f) { return f.sendNMTCommand(FakeService::ENTER_PRE_OPERATIONAL); }, "sendNMTCommand(128)"},
        {[](auto& f) { return f.setValueUInt32(0x60910120, 7); }, "setValueUInt32(0x60910120, 7)"},
        {[](auto& f) { return f.setValueInt8(0x20000008, -1); }, "setValueInt8(0x20000008, -1)"},
        {[](auto& f) { return f.setValueString(0x10080000, ""); }, "setValueString(0x10080000, \"\")"},
        {[](auto& f) {
             return f.setPIDProfile({1, 2, 3, 4, 5});
         },
         "setPIDProfile(1, 2, 3, 4, 5)"},
        {[](auto& f) {
             return f.setTPDOMapping(2, {2, {0x60400010, 0x60410010}});
         },
         "setTPDOMapping(2, count=2, [0x60400010, 0x60410010])"},
        {[](auto& f) {
             return f.setNetParameters({-1, 44, true});
         },
         "setNetParameters(-1, 44, true)"},
        {[](auto& f) {
             return f.setCanDeviceParameters({"can0", 1000000, true, false});
         },
         "setCanDeviceParameters(\"can0\", 1000000, true, false)"},
        {[](auto& f) { return f.setErrorBehavior(1, FakeService::ErrorBehavior(-1)); },
         "setErrorBehavior(1, -1)"},
        {[](auto& f) {
             return f.setSafetyStatusWordMapping(FakeService::SafetyStatusWordId(3),
                                                 {1, 2, 0, 0, 0, 0, 0, 9});
         },
         "setSafetyStatusWordMapping(3, [1, 2, 0, 0, 0, 0, 0, 9])"},
        {[](auto& f) {
             return f.setSRDOCommunication(1, {true, 25, 20, 254, 257, 258});
         },
         "setSRDOCommunication(1, true, 25, 20, 254, 257, 258)"},
        {[](auto& f) { return f.connect(5); }, "connect(5)"},
        {[](auto& f) {
             FakeService::IdentityInfo identity;
             return f.getIdentity(identity);
         },
         "getIdentity()"},
        {[](auto& f) {
             // Getters record only their inputs, so the outputs here never appear in the line.
             std::uint16_t extra = 0;
             FakeService::SLSParameters parameters;
             return f.getSLSParameters(8, parameters, extra);
         },
         "getSLSParameters(8)"},
        {[](auto& f) { return f.exportDCF("/nonexistent/x.dcf", "out.dcf", "tool"); },
         "exportDCF(\"/nonexistent/x.dcf\", \"out.dcf\", \"tool\")"},
    };
    for (const auto& c : cases) {
        c.call(fake);
        // Only the last line is compared for each case; the size check after the loop confirms
        // that each call added exactly one line.
        EXPECT_EQ(fake.calls().back(), c.line);
    }
    EXPECT_EQ(fake.calls().size(), std::size(cases));
}

TEST(FakeServiceTest, InjectsStatusesOnEveryOrOneCall) {
    FakeService fake;
    fake.failOn("setValueUInt32", -3);
    // The count 3 limits the failure to the third call of getRPDOMapping, counting from 1, as the
    // statuses below show.
    fake.failOn("getRPDOMapping", 7, 3);

    FakeService::PDOMapping mapping;
    std::vector<int> statuses;
    for (std::uint32_t number = 1; number <= 4; ++number) {
        statuses.push_back(fake.getRPDOMapping(number, mapping));
    }
    EXPECT_THAT(statuses, ElementsAre(STATUS_OK, STATUS_OK, 7, STATUS_OK));
    // The failure set without a count hits every call of that name, at any address, while
    // setValueUInt16 is unaffected.
    EXPECT_EQ(fake.setValueUInt32(0x60910120, 1), -3);
    EXPECT_EQ(fake.setValueUInt32(0x60910220, 1), -3);
    EXPECT_EQ(fake.setValueUInt16(0x60910210, 1), STATUS_OK);
}

TEST(FakeServiceTest, GettersAnswerWhatIsConfigured) {
    FakeService fake;
    // Values are stored under their address with their own type. An unset address reads as 0 with
    // STATUS_OK, while reading with another width gives STATUS_TYPE_MISMATCH and leaves the output
    // untouched.
    fake.values[0x60910120] = std::uint32_t{7};
    fake.supplyStates[1] = true;
    fake.failOn("getPolarity", 4);

    std::uint32_t value = 99;
    EXPECT_EQ(fake.getValueUInt32(0x60910120, value), STATUS_OK);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(fake.getValueUInt32(0x60910220, value), STATUS_OK);
    EXPECT_EQ(value, 0u);
    std::uint16_t narrow = 5;
    EXPECT_EQ(fake.getValueUInt16(0x60910120, narrow), STATUS_TYPE_MISMATCH);
    EXPECT_EQ(narrow, 5u);

    bool enabled = false;
    EXPECT_EQ(fake.getSupplyState(1, enabled), STATUS_OK);
    EXPECT_TRUE(enabled);
    // A supply index not in supplyStates reads as false.
    EXPECT_EQ(fake.getSupplyState(0, enabled), STATUS_OK);
    EXPECT_FALSE(enabled);

    bool polarity = true;
    EXPECT_EQ(fake.getPolarity(polarity), 4);
    EXPECT_TRUE(polarity) << "a failing getter leaves its output alone";
}

TEST(FakeServiceTest, MovesConfigurationFileBytesThroughThePath) {
    const TempDir folder;
    const auto path = folder.path() / "drive.dcf";
    FakeService fake;
    // The bytes include a NUL and 0xFF, so the round trip must keep binary data intact.
    fake.exportedDCF = {'[', 0, 0xFF, '\n'};
    ASSERT_EQ(fake.exportDCF(path.string(), "out.dcf", "tool"), STATUS_OK);
    // exportDCF keeps the path it wrote to in dcfPath.
    EXPECT_EQ(fake.dcfPath, path.string());
    ASSERT_EQ(fake.importDCF(path.string()), STATUS_OK);
    EXPECT_EQ(fake.importedDCF, fake.exportedDCF);

    // Once the file is gone, importDCF returns STATUS_FILE_ERROR.
    std::filesystem::remove(path);
    EXPECT_EQ(fake.importDCF(path.string()), STATUS_FILE_ERROR);
}

}  // namespace
}  // namespace qor::config_server::test
