/*
 * Builds the simulated drive stack for the tests. The constructor writes the config into the
 * fixture's own folder, and start brings up the CANopen stack, the dispatcher on it and then the
 * Controller, in that order. stepUntilReady then runs the simulation until the Controller reports
 * a ready connection.
 */
#include "DriveFixture.hpp"

#include <gtest/gtest.h>

#include "qor/gxlcore/Status.hpp"

namespace qor::gxlcore::test {

DriveFixture::DriveFixture(const std::string& simulation, const std::string& eds) {
    config->configFilePath =
        folder.write("drive_config.ini", "[default]\nnodeId=5\n\n[simulation]\n" + simulation);
    config->canDevice = "vcan0";
    config->CANOpenEDSFile = eds;
}

int DriveFixture::start() {
    // A failed stack init is only recorded, so start still goes on to build the dispatcher.
    EXPECT_EQ(canopen->init("", true), STATUS_OK);
    dispatcher = std::make_shared<CANOpenDispatcher>(config, canopen);
    if (const int status = dispatcher->init(); status != STATUS_OK) {
        return status;
    }
    return controller.init(config, dispatcher);
}

void DriveFixture::stepUntilReady() {
    bool connected = false;
    bool ready = false;
    // The loop runs at most ten steps and stops early once ready is set.
    for (int step = 0; step < 10 && !ready; ++step) {
        ASSERT_EQ(canopen->process(), STATUS_OK);
        ASSERT_EQ(controller.getConnectionStatus(connected, ready), STATUS_OK);
    }
    ASSERT_TRUE(connected && ready);
}

std::unique_ptr<Controller> DriveFixture::powerOnAgain() {
    auto again = std::make_unique<Controller>();
    EXPECT_EQ(again->init(config, dispatcher), STATUS_OK);
    EXPECT_EQ(again->connect(5), STATUS_OK);
    return again;
}

void DriveFixture::startReady() {
    ASSERT_EQ(start(), STATUS_OK);
    ASSERT_EQ(controller.connect(5), STATUS_OK);
    stepUntilReady();
}

}  // namespace qor::gxlcore::test
