/*
 * Implements the dispatcher. It loads the simulation settings from the configured file, keeps
 * their injected failures for its own operations, hands them to the CANopen service, and holds the
 * current dispatch mode. A mutex serialises init, switchMode and getMode.
 */
#include "qor/gxlcore/CANOpenDispatcher.hpp"

#include "qor/gxlcore/SimulationSettings.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::gxlcore {

CANOpenDispatcher::CANOpenDispatcher(std::shared_ptr<Config> config,
                                     std::shared_ptr<canopencore::IService> canopen)
    : m_config(std::move(config)), m_canopen(std::move(canopen)) {}

int CANOpenDispatcher::init() {
    std::lock_guard lock(m_mutex);
    SimulationSettings settings;
    if (const int status = SimulationSettings::load(m_config->configFilePath, settings);
        status != STATUS_OK) {
        return status;
    }
    // The failures are stored before the dispatcherInit check, so a failed init still subjects
    // switchMode to them. The CANopen service receives them only when init succeeds.
    m_failures = settings.failures;
    if (const int status = m_failures.check("dispatcherInit"); status != STATUS_OK) {
        return status;
    }
    m_canopen->injectFailures(settings.failures);
    return STATUS_OK;
}

int CANOpenDispatcher::switchMode(const int& mode) {
    std::lock_guard lock(m_mutex);
    if (const int status = m_failures.check("switchMode"); status != STATUS_OK) {
        return status;
    }
    if (mode != NORMAL_MODE && mode != LOCAL_MODE) {
        return STATUS_INVALID_ARGUMENT;
    }
    m_mode = mode;
    return STATUS_OK;
}

int CANOpenDispatcher::getMode() {
    std::lock_guard lock(m_mutex);
    // Returns the mode itself, not a status.
    return m_mode;
}

}  // namespace qor::gxlcore
