#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/canopencore/InjectedFailures.hpp"
#include "qor/gxlcore/ICoreService.hpp"

namespace qor::gxlcore {

// Section "simulation" of drive_config.ini: the host's CAN interfaces, the drive on the bus and the
// injected failures. Without the section no interface is listed and no drive answers.
struct SimulationSettings {
    std::vector<ICoreService::CanDeviceInformation> canInterfaces;
    std::optional<std::uint8_t> driveNodeId;
    std::string stateDirectory;  // absolute
    unsigned bootSteps = 25;
    canopencore::InjectedFailures failures;

    // 1; 5 when the file cannot be read, or a setting is unknown or malformed (an error record names it).
    static int load(const std::string& configFilePath, SimulationSettings& settings);

    // The operations that a fail.<operation> setting can name.
    static bool isOperation(std::string_view name);
};

}  // namespace qor::gxlcore
