#include "qor/canopencore/Controller.hpp"

#include "qor/gxlcore/Status.hpp"

namespace qor::canopencore {

int Controller::init(const std::string&, const bool&) {
    std::lock_guard lock(m_mutex);
    m_initialised = true;
    return gxlcore::STATUS_OK;
}

int Controller::process() {
    std::lock_guard lock(m_mutex);
    if (const int status = m_failures.check("process"); status != gxlcore::STATUS_OK) {
        return status;
    }
    if (!m_initialised) {
        return gxlcore::STATUS_NOT_CONNECTED;
    }
    if (m_drive) {
        m_drive->step();
    }
    return gxlcore::STATUS_OK;
}

void Controller::attachDrive(std::shared_ptr<SimulatedDrive> drive) {
    std::lock_guard lock(m_mutex);
    m_drive = std::move(drive);
}

int Controller::accessDrive(std::uint8_t nodeId, const std::function<int(SimulatedDrive&)>& access) {
    std::lock_guard lock(m_mutex);
    if (!m_initialised || !m_drive || m_drive->nodeId() != nodeId) {
        return gxlcore::STATUS_NOT_CONNECTED;
    }
    return access(*m_drive);
}

void Controller::injectFailures(const InjectedFailures& failures) {
    std::lock_guard lock(m_mutex);
    m_failures = failures;
}

}  // namespace qor::canopencore
