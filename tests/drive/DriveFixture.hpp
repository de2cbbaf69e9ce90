#pragma once

#include <memory>
#include <string>

#include "qor/canopencore/Controller.hpp"
#include "qor/gxlcore/CANOpenDispatcher.hpp"
#include "qor/gxlcore/Config.hpp"
#include "qor/gxlcore/Controller.hpp"
#include "support/TempDir.hpp"

namespace qor::gxlcore::test {

inline const std::string BUNDLED_EDS = RVQ_SOURCE_DIR "/config/rvq_drive.eds";
inline const std::string DRIVE_SIMULATION =
    "canInterfaces=vcan0:1000000:active:virtual,can1:500000:inactive:physical\n"
    "driveNodeId=5\n"
    "bootSteps=3\n";

// A core with the simulated drive in a temporary folder of its own: drive_config.ini with the given
// [simulation] lines, the state beside it.
class DriveFixture {
public:
    explicit DriveFixture(const std::string& simulation = DRIVE_SIMULATION,
                          const std::string& eds = BUNDLED_EDS);

    // Creates the stack, the dispatcher and the Controller as start-up does; the Controller's status.
    int start();
    // start, connect to node 5 and step until the drive reports ready.
    void startReady();
    void stepUntilReady();
    // A second Controller on the same stack and folder, connected: the drive powered on again.
    std::unique_ptr<Controller> powerOnAgain();

    config_server::test::TempDir folder;
    const std::string directory = folder.path().string();
    std::shared_ptr<Config> config = std::make_shared<Config>();
    std::shared_ptr<canopencore::Controller> canopen = std::make_shared<canopencore::Controller>();
    std::shared_ptr<CANOpenDispatcher> dispatcher;
    Controller controller;
};

}  // namespace qor::gxlcore::test
