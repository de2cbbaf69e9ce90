/*
 * Tests the DriveConnectionTask callable. Called with false, it connects to the low byte of
 * nodeId, waits four seconds through the replaceable sleep function, reads the identity and logs a
 * detection at level 4 under the configured contextId. A failed connect logs a level-3 warning and
 * stops before the wait, a failed identity read stops without a record, and a call with true does
 * nothing. SetUp swaps in a sleep that only records durations, and TearDown restores the default
 * with an empty function.
 */
#include "server/DriveConnectionTask.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "qor/log/RecordCapture.hpp"
#include "qorLog.h"
#include "server/Sleep.hpp"
#include "support/FakeService.hpp"

namespace qor::config_server {
namespace {

class DriveConnectionTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor_log_init("TEST", "drive connection task");
        config->contextId = 12;
        // Durations are recorded instead of waited, so the test runs at once and can check each
        // wait.
        setSleepFunction([this](std::chrono::milliseconds duration) { sleeps.push_back(duration); });
    }
    void TearDown() override { setSleepFunction({}); }

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& record : capture.records()) {
            EXPECT_EQ(record.function, "operator()");
            EXPECT_EQ(record.context, 12);
            result.push_back(std::to_string(record.level) + " " + record.text);
        }
        return result;
    }

    std::shared_ptr<qor::gxlcore::Config> config = std::make_shared<qor::gxlcore::Config>();
    test::FakeService service;
    std::vector<std::chrono::milliseconds> sleeps;
    qor::log::RecordCapture capture;
};

TEST_F(DriveConnectionTaskTest, ConnectsToTheLowByteOfTheDriveNodeIdAndRecordsTheDetection) {
    // 300 is 0x12C, whose low byte 0x2C is 44; 5 already fits in one byte.
    const std::pair<int, std::string> cases[] = {{5, "5"}, {300, "44"}};
    for (const auto& [nodeId, shown] : cases) {
        test::FakeService drive;
        config->nodeId = nodeId;
        // coreNodeId is set to a different value to show the connection uses nodeId, not
        // coreNodeId.
        config->coreNodeId = 99;
        DriveConnectionTask task(config, drive);
        task(false);
        EXPECT_EQ(drive.calls(), (std::vector<std::string>{"connect(" + shown + ")", "getIdentity()"}));
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{"4 RVQ device detected : node_id=5",
                                                 "4 RVQ device detected : node_id=44"}));
    // Each of the two successful connections waits four seconds once.
    EXPECT_EQ(sleeps,
              (std::vector<std::chrono::milliseconds>{std::chrono::seconds(4), std::chrono::seconds(4)}));
}

TEST_F(DriveConnectionTaskTest, AFailedConnectionIsAWarningWithoutWaitOrIdentityRead) {
    // Without a call count, every connect call returns status 7.
    service.failOn("connect", 7);
    DriveConnectionTask(config, service)(false);
    EXPECT_EQ(service.calls(), std::vector<std::string>{"connect(0)"});
    EXPECT_EQ(texts(),
              std::vector<std::string>{"3 GXLService : Controller::connect() return error code : 7"});
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(DriveConnectionTaskTest, AFailedIdentityReadIsNotRecorded) {
    service.failOn("getIdentity", 2);
    DriveConnectionTask(config, service)(false);
    // Both connect and getIdentity are called, yet nothing is recorded after the read fails.
    EXPECT_EQ(service.calls().size(), 2u);
    EXPECT_TRUE(texts().empty());
}

TEST_F(DriveConnectionTaskTest, TheTimersFinalCallDoesNothing) {
    DriveConnectionTask(config, service)(true);
    EXPECT_TRUE(service.calls().empty());
    EXPECT_TRUE(texts().empty());
}

}  // namespace
}  // namespace qor::config_server
