/*
 * Implements the controller, which owns the EDS model, the simulation settings and the connection
 * state. Operations run through guarded, which checks that operation's injected failure under the
 * controller mutex before doing the work. init validates its arguments, loads the settings and the
 * EDS model, and creates and powers on a simulated drive when the settings name one. It attaches
 * that drive to the dispatcher's CANopen service and only then replaces the stored state. onDrive
 * also requires a connection and runs its access on the connected node's drive, allowing factory
 * writes only in local mode.
 */
#include "qor/gxlcore/Controller.hpp"

#include <cassert>

#include "qor/canopencore/SimulationFile.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::gxlcore {

namespace {

constexpr const char* CORE_VERSION = "1.0.0";
// The drive state file is placed under settings.stateDirectory.
constexpr const char* STATE_FILE = "drive_state.ini";

}  // namespace

// The version is read before init hands over the configuration: its injected failure comes from the
// configuration that the core finds itself.
Controller::Controller() : m_model(std::make_shared<tools::EDSParser>()) {
    m_settings.failures = canopencore::injectedFailuresIn(canopencore::findDriveConfiguration());
}

int Controller::getCoreVersion(std::string& version) {
    return guarded("getCoreVersion", [&] {
        version = CORE_VERSION;
        return STATUS_OK;
    });
}

int Controller::init(std::shared_ptr<Config> config, std::shared_ptr<ICANOpenDispatcher> dispatcher) {
    std::lock_guard lock(m_mutex);
    if (!config || !dispatcher) {
        return STATUS_INVALID_ARGUMENT;
    }
    SimulationSettings settings;
    if (const int status = SimulationSettings::load(config->configFilePath, settings); status != STATUS_OK) {
        return status;
    }
    if (const int status = settings.failures.check("init"); status != STATUS_OK) {
        // The injected failures are kept so later guarded calls see them even though init fails.
        // Other failures below leave the previous settings in place.
        m_settings.failures = settings.failures;
        return status;
    }
    auto model = std::make_shared<tools::EDSParser>();
    if (const int status = model->load(config->CANOpenEDSFile); status != STATUS_OK) {
        return status;
    }
    std::shared_ptr<canopencore::SimulatedDrive> drive;
    // Without a drive node id, drive stays null and null is attached.
    if (settings.driveNodeId) {
        drive = std::make_shared<canopencore::SimulatedDrive>(
            model, *settings.driveNodeId, settings.stateDirectory + "/" + STATE_FILE, settings.bootSteps);
        if (const int status = drive->powerOn(); status != STATUS_OK) {
            return status;
        }
    }
    // Stored state changes only after every fallible step, so a failed init leaves the previous
    // model, config and dispatcher in place.
    dispatcher->getCANOpenService()->attachDrive(drive);
    config->edsLoaded = true;
    m_config = std::move(config);
    m_dispatcher = std::move(dispatcher);
    m_model = std::move(model);
    m_settings = std::move(settings);
    // A configured interface that the settings do not list leaves m_canDevice empty, so onDrive
    // reports STATUS_NOT_CONNECTED.
    m_canDevice = findInterface(m_config->canDevice) != nullptr ? m_config->canDevice : "";
    // A successful init drops any earlier connection.
    m_connected = false;
    return STATUS_OK;
}

std::shared_ptr<tools::EDSParser> Controller::getEDSModel() {
    std::lock_guard lock(m_mutex);
    return m_model;
}

int Controller::guarded(const char* operation, const std::function<int()>& work) {
    // Only checked in debug builds. Each operation name must be one that
    // SimulationSettings::isOperation accepts.
    assert(SimulationSettings::isOperation(operation) && "a simulation can make every operation fail");
    std::lock_guard lock(m_mutex);
    if (const int status = m_settings.failures.check(operation); status != STATUS_OK) {
        return status;
    }
    // work runs with the lock still held.
    return work();
}

int Controller::onDrive(const char* operation, const DriveAccess& access) {
    return guarded(operation, [&] {
        const CanDeviceInformation* device = findInterface(m_canDevice);
        // Requires a connection, a listed interface and its active flag. After init, m_connected
        // is false, so every access returns STATUS_NOT_CONNECTED until it is set.
        if (!m_connected || device == nullptr || !device->active) {
            return static_cast<int>(STATUS_NOT_CONNECTED);
        }
        // Read on every access, so a mode switch takes effect on the next call.
        const bool factoryWrites = m_dispatcher->getMode() == ICANOpenDispatcher::LOCAL_MODE;
        return m_dispatcher->getCANOpenService()->accessDrive(m_connectedNodeId,
                                                              [&](canopencore::SimulatedDrive& drive) {
                                                                  drive.allowFactoryWrites(factoryWrites);
                                                                  return access(drive);
                                                              });
    });
}

// Exact-name linear search. The returned pointer points into m_settings.canInterfaces and is
// invalid once init replaces the settings.
ICoreService::CanDeviceInformation* Controller::findInterface(const std::string& name) {
    for (auto& device : m_settings.canInterfaces) {
        if (device.name == name) {
            return &device;
        }
    }
    return nullptr;
}

}  // namespace qor::gxlcore
