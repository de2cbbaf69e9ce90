#pragma once

#include <memory>

#include "qor/gxlcore/Config.hpp"
#include "qor/gxlcore/IService.hpp"

namespace qor::config_server {

// Connects the core to the configured drive once, in the background, and records its detection.
class DriveConnectionTask {
public:
    DriveConnectionTask(std::shared_ptr<qor::gxlcore::Config> config, qor::gxlcore::IService& controller);

    // Called by the timer: false runs the connection, true (the timer's last call) does nothing.
    void operator()(bool stopping) const;

private:
    std::shared_ptr<qor::gxlcore::Config> m_config;
    qor::gxlcore::IService& m_controller;
};

}  // namespace qor::config_server
