/*
 * Keeps the simulated bus behind one mutex. init loads injected failures from the drive
 * configuration and marks the stack initialised, process moves the attached drive one boot step,
 * and accessDrive runs a caller's function on that drive when its node id matches. An injected
 * status for canopenInit or process returns before any other work, and before init both process
 * and accessDrive report not connected.
 */
#include "qor/canopencore/Controller.hpp"

#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "qor/canopencore/Log.hpp"
#include "qor/canopencore/SimulationFile.hpp"
#include "qor/canopencore/Status.hpp"

namespace qor::canopencore {

namespace {

// The host's own node on the bus comes from the application that loaded the stack.
int hostNodeId() {
    using GetNodeId = std::uint8_t (*)();
    // RTLD_DEFAULT searches the symbols already loaded in the process; -1 when the loading program
    // has no get_node_id.
    const auto getNodeId = reinterpret_cast<GetNodeId>(dlsym(RTLD_DEFAULT, "get_node_id"));
    return getNodeId != nullptr ? getNodeId() : -1;
}

}  // namespace

int Controller::init(const std::string&, const bool& master) {
    std::lock_guard lock(m_mutex);
    // Replaces any failures passed to injectFailures before this init.
    m_failures = injectedFailuresIn(findDriveConfiguration());
    if (const int status = m_failures.check("canopenInit"); status != STATUS_OK) {
        return status;
    }
    m_initialised = true;
    if (const int nodeId = hostNodeId(); nodeId >= 0) {
        logRecord(0, LOG_INFO, __func__, __LINE__,
                  "CANopen stack on node " + std::to_string(nodeId) + (master ? " (master)" : ""));
    }
    return STATUS_OK;
}

int Controller::process() {
    std::lock_guard lock(m_mutex);
    if (const int status = m_failures.check("process"); status != STATUS_OK) {
        return status;
    }
    if (!m_initialised) {
        return STATUS_NOT_CONNECTED;
    }
    if (m_drive) {
        m_drive->step();
    }
    return STATUS_OK;
}

void Controller::attachDrive(std::shared_ptr<SimulatedDrive> drive) {
    std::lock_guard lock(m_mutex);
    m_drive = std::move(drive);
}

int Controller::accessDrive(std::uint8_t nodeId, const std::function<int(SimulatedDrive&)>& access) {
    std::lock_guard lock(m_mutex);
    if (!m_initialised || !m_drive || m_drive->nodeId() != nodeId) {
        return STATUS_NOT_CONNECTED;
    }
    return access(*m_drive);
}

void Controller::injectFailures(const InjectedFailures& failures) {
    std::lock_guard lock(m_mutex);
    m_failures = failures;
}

}  // namespace qor::canopencore
