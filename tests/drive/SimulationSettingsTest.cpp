/*
 * Checks how the [simulation] section of the drive config is read: interfaces, node id, boot steps
 * and failures to inject into named operations. Each test writes its lines through DriveFixture,
 * which adds the [default] section. load returns STATUS_FILE_ERROR and logs one record naming a
 * bad setting.
 */
#include "qor/gxlcore/SimulationSettings.hpp"

#include <gtest/gtest.h>

#include "DriveFixture.hpp"
#include "qor/gxlcore/Status.hpp"
#include "qor/log/RecordCapture.hpp"
#include "qorLog.h"

namespace qor::gxlcore {
namespace {

TEST(SimulationSettingsTest, ReadsTheBundledFile) {
    SimulationSettings settings;
    ASSERT_EQ(SimulationSettings::load(RVQ_SOURCE_DIR "/config/drive_config.ini", settings), STATUS_OK);
    ASSERT_EQ(settings.canInterfaces.size(), 1u);
    EXPECT_EQ(settings.canInterfaces[0].name, "vcan0");
    EXPECT_EQ(settings.canInterfaces[0].bitrate, 1000000u);
    EXPECT_TRUE(settings.canInterfaces[0].active);
    EXPECT_TRUE(settings.canInterfaces[0].vcan);
    EXPECT_EQ(settings.driveNodeId, 5);
    EXPECT_EQ(settings.stateDirectory, RVQ_SOURCE_DIR "/config/state");
    EXPECT_EQ(settings.bootSteps, 25u);
    EXPECT_EQ(settings.failures.check("getIdentity"), STATUS_OK);  // the example is commented out
}

TEST(SimulationSettingsTest, FailuresStartAtTheirCall) {
    test::DriveFixture drive("fail.getIdentity=7\nfail.connect=-3@3\n");
    SimulationSettings settings;
    ASSERT_EQ(SimulationSettings::load(drive.config->configFilePath, settings), STATUS_OK);
    // The lines hold no driveNodeId or interfaces, so both stay unset.
    EXPECT_FALSE(settings.driveNodeId);
    EXPECT_TRUE(settings.canInterfaces.empty());
    // fail.connect=-3@3 lets the first two connect checks pass with 1 and fails from the third
    // call on. fail.getIdentity=7 has no @, so it fails from the first call. Each check counts as
    // a call.
    const int connect[] = {1, 1, -3, -3};
    for (const int status : connect) {
        EXPECT_EQ(settings.failures.check("getIdentity"), 7);
        EXPECT_EQ(settings.failures.check("connect"), status);
    }
}

TEST(SimulationSettingsTest, RefusesUnknownAndMalformedSettingsWithARecordNamingThem) {
    // The bad values are an unknown state word, a missing field, an empty name, node id 0, a
    // negative step count, a failure from call 0 and an empty failure. fail.getidentity counts as
    // unknown because operation names compare exactly.
    const std::pair<const char*, const char*> cases[] = {
        {"canInterfaces=vcan0:1000000:up:virtual\n",
         "Invalid simulation setting : canInterfaces=vcan0:1000000:up:virtual"},
        {"canInterfaces=vcan0:1000000:active\n",
         "Invalid simulation setting : canInterfaces=vcan0:1000000:active"},
        {"canInterfaces=:1000000:active:virtual\n",
         "Invalid simulation setting : canInterfaces=:1000000:active:virtual"},
        {"driveNodeId=0\n", "Invalid simulation setting : driveNodeId=0"},
        {"driveNodeId=five\n", "Invalid simulation setting : driveNodeId=five"},
        {"bootSteps=-1\n", "Invalid simulation setting : bootSteps=-1"},
        {"fail.connect=7@0\n", "Invalid simulation setting : fail.connect=7@0"},
        {"fail.connect=\n", "Invalid simulation setting : fail.connect="},
        {"fail.getIdentiy=7\n", "Unknown simulation setting : fail.getIdentiy (no such operation)"},
        {"fail.getidentity=7\n", "Unknown simulation setting : fail.getidentity (no such operation)"},
        {"driveNode=5\n", "Unknown simulation setting : driveNode"},
    };
    qor_log_init("ZERU", "test");
    for (const auto& [lines, text] : cases) {
        test::DriveFixture drive(lines);
        const log::RecordCapture capture;
        SimulationSettings settings;
        EXPECT_EQ(SimulationSettings::load(drive.config->configFilePath, settings), STATUS_FILE_ERROR)
            << lines;
        // Exactly one record of level 2 comes per refusal. Its text quotes the whole line, or only
        // the name for an unknown setting.
        ASSERT_EQ(capture.records().size(), 1u) << lines;
        EXPECT_EQ(capture.records()[0].level, 2);
        EXPECT_EQ(capture.records()[0].text, text);
    }
    SimulationSettings settings;
    EXPECT_EQ(SimulationSettings::load("/nonexistent/drive_config.ini", settings), STATUS_FILE_ERROR);
}

TEST(SimulationSettingsTest, NamesCompareAsTheINIReaderComparesThemExceptOperations) {
    // Setting names match in any case, but the operation after fail. keeps its exact spelling, as
    // the getidentity refusal above shows.
    test::DriveFixture drive("DriveNodeID=9\nBOOTSTEPS=4\nfail.getCoreVersion=3\n");
    SimulationSettings settings;
    ASSERT_EQ(SimulationSettings::load(drive.config->configFilePath, settings), STATUS_OK);
    EXPECT_EQ(settings.driveNodeId, 9);
    EXPECT_EQ(settings.bootSteps, 4u);
    EXPECT_EQ(settings.failures.check("getCoreVersion"), 3);
}

}  // namespace
}  // namespace qor::gxlcore
