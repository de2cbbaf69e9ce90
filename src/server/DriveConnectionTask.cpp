/*
 * Makes one attempt to connect the controller to the drive node named in the configuration, run as
 * a timer callback. After a successful connect it waits four seconds, asks for the drive's
 * identity and logs a detection record if that query succeeds. A failed connect only logs a
 * warning with the status.
 */
#include "server/DriveConnectionTask.hpp"

#include <chrono>
#include <cstdint>
#include <string>

#include "server/CoreCall.hpp"
#include "server/LogLevel.hpp"
#include "server/LogRecord.hpp"
#include "server/Sleep.hpp"

namespace qor::config_server {

DriveConnectionTask::DriveConnectionTask(std::shared_ptr<qor::gxlcore::Config> config,
                                         qor::gxlcore::IService& controller)
    : m_config(std::move(config)), m_controller(controller) {}

void DriveConnectionTask::operator()(bool stopping) const {
    if (stopping) {
        return;
    }
    // The drive's node, not the core's own node id.
    const auto nodeId = static_cast<std::uint8_t>(m_config->nodeId);
    const int status = m_controller.connect(nodeId);
    if (status != CORE_SUCCESS) {
        sendLogRecord(m_config->contextId, LOG_WARNING, __func__, __LINE__,
                      "GXLService : Controller::connect() return error code : " + std::to_string(status));
        return;
    }
    sleepFor(std::chrono::seconds(4));
    qor::gxlcore::ICommunicationService::IdentityInfo identity{};
    // A failed identity query logs nothing.
    if (m_controller.getIdentity(identity) == CORE_SUCCESS) {
        sendLogRecord(m_config->contextId, LOG_INFO, __func__, __LINE__,
                      "RVQ device detected : node_id=" + std::to_string(nodeId));
    }
}

}  // namespace qor::config_server
