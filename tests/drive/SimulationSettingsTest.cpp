#include "qor/gxlcore/SimulationSettings.hpp"

#include <gtest/gtest.h>

#include "DriveFixture.hpp"
#include "qor/gxlcore/Status.hpp"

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
    EXPECT_FALSE(settings.driveNodeId);
    EXPECT_TRUE(settings.canInterfaces.empty());
    const int connect[] = {1, 1, -3, -3};
    for (const int status : connect) {
        EXPECT_EQ(settings.failures.check("getIdentity"), 7);
        EXPECT_EQ(settings.failures.check("connect"), status);
    }
}

TEST(SimulationSettingsTest, RefusesMalformedSettings) {
    const char* cases[] = {
        "canInterfaces=vcan0:1000000:up:virtual\n",
        "canInterfaces=vcan0:1000000:active\n",
        "canInterfaces=:1000000:active:virtual\n",
        "driveNodeId=0\n",
        "driveNodeId=five\n",
        "bootSteps=-1\n",
        "fail.connect=7@0\n",
        "fail.connect=\n",
    };
    for (const char* lines : cases) {
        test::DriveFixture drive(lines);
        SimulationSettings settings;
        EXPECT_EQ(SimulationSettings::load(drive.config->configFilePath, settings), STATUS_FILE_ERROR)
            << lines;
    }
    SimulationSettings settings;
    EXPECT_EQ(SimulationSettings::load("/nonexistent/drive_config.ini", settings), STATUS_FILE_ERROR);
}

}  // namespace
}  // namespace qor::gxlcore
