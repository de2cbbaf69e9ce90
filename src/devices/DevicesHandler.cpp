/*
 * Builds the handler for the "devices" events: the constructor binds each event name to a member
 * function taking the socket and the event, and the Handler base receives the core service and
 * drive mutex. It also holds steps the apply events share: sending an NMT command, storing
 * parameters and resetting the node after a pause, restoring defaults, and mapping error behaviour
 * names to the enum. Each core call here goes through checkStatus, and a step after one that
 * throws never runs.
 */
#include "devices/DevicesHandler.hpp"

#include <chrono>
#include <functional>
#include <stdexcept>

#include "devices/WriteEvent.hpp"
#include "server/CoreCall.hpp"
#include "server/Sleep.hpp"

namespace qor::config_server {

using msg::config_server::Event;
using NMTCommand = qor::gxlcore::INMTService::NMTCommand;
using namespace std::chrono_literals;
using namespace std::placeholders;

// Defined once for the program, so every DevicesHandler instance shares one set of velocity
// parameters.
DevicesHandler::VelocityParams DevicesHandler::m_velocity_params;

DevicesHandler::DevicesHandler(qor::gxlcore::IService& service, std::mutex& driveMutex)
    : Handler(service, driveMutex) {
    // std::bind captures this, so the handler must outlive its registered functions; _1 and _2
    // forward the socket and the event.
    registerFunction("devices", std::bind(&DevicesHandler::devices, this, _1, _2));
    registerFunction("devices.getConfiguration",
                     std::bind(&DevicesHandler::deviceConfiguration, this, _1, _2));
    registerFunction("devices.getPIDProfile", std::bind(&DevicesHandler::getPIDProfile, this, _1, _2));
    registerFunction("devices.getVelocityMode", std::bind(&DevicesHandler::getVelocityMode, this, _1, _2));
    registerFunction("devices.getCANConfiguration",
                     std::bind(&DevicesHandler::getCANConfiguration, this, _1, _2));
    registerFunction("devices.getSafetyConfiguration",
                     std::bind(&DevicesHandler::getSafetyConfiguration, this, _1, _2));
    registerFunction("devices.getPDOsConfiguration",
                     std::bind(&DevicesHandler::getPDOsConfiguration, this, _1, _2));
    registerFunction("devices.getSRDOsConfiguration",
                     std::bind(&DevicesHandler::getSRDOsConfiguration, this, _1, _2));
    registerFunction("devices.getSDOsConfiguration",
                     std::bind(&DevicesHandler::getSDOsConfiguration, this, _1, _2));
    registerFunction("devices.restoreConfiguration",
                     std::bind(&DevicesHandler::restoreConfiguration, this, _1, _2));
    registerFunction("devices.applyConfiguration",
                     std::bind(&DevicesHandler::applyConfiguration, this, _1, _2));
    registerFunction("devices.applyVelocityMode",
                     std::bind(&DevicesHandler::applyVelocityMode, this, _1, _2));
    registerFunction("devices.applyPIDProfile", std::bind(&DevicesHandler::applyPIDProfile, this, _1, _2));
    registerFunction("devices.applyCANConfiguration",
                     std::bind(&DevicesHandler::applyCANConfiguration, this, _1, _2));
    registerFunction("devices.applySafetyConfiguration",
                     std::bind(&DevicesHandler::applySafetyConfiguration, this, _1, _2));
    registerFunction("devices.applyPDOsConfiguration",
                     std::bind(&DevicesHandler::applyPDOsConfiguration, this, _1, _2));
    registerFunction("devices.applySRDOsConfiguration",
                     std::bind(&DevicesHandler::applySRDOsConfiguration, this, _1, _2));
    registerFunction("devices.applySDOsConfiguration",
                     std::bind(&DevicesHandler::applySDOsConfiguration, this, _1, _2));
    registerFunction("devices.getSafetyWordsConfiguration",
                     std::bind(&DevicesHandler::getSafetyWordsConfiguration, this, _1, _2));
    registerFunction("devices.applySafetyWordsConfiguration",
                     std::bind(&DevicesHandler::applySafetyWordsConfiguration, this, _1, _2));
    registerFunction("devices.getConnectConfiguration",
                     std::bind(&DevicesHandler::getConnectConfiguration, this, _1, _2));
    registerFunction("devices.applyConnectConfiguration",
                     std::bind(&DevicesHandler::applyConnectConfiguration, this, _1, _2));
    registerFunction("devices.exportConfiguration",
                     std::bind(&DevicesHandler::exportConfiguration, this, _1, _2));
    registerFunction("devices.importConfiguration",
                     std::bind(&DevicesHandler::importConfiguration, this, _1, _2));
}

void DevicesHandler::selectNMTState(const NMTCommand& command) {
    // In the events shown it moves the drive to pre-operational before their parameters are
    // checked.
    checkStatus(m_service.sendNMTCommand(command));
}

void DevicesHandler::storeAndReset() {
    // A failed store must not be followed by the reset, which would throw away what the event wrote.
    checkStatus(m_service.storeParameters(1));
    // Blocks the calling thread for 5 s between the store and the reset.
    sleepFor(5s);
    checkStatus(m_service.sendNMTCommand(NMTCommand::RESET_NODE));
}

void DevicesHandler::restoreConfiguration(ws::WebSocket& socket, const Event& event) {
    // Pre-operational is entered even when the request is then refused for carrying parameters.
    selectNMTState(NMTCommand::ENTER_PRE_OPERATIONAL);
    runWrapped([&] {
        // This event takes no parameters: a present parameter list, even an empty one, is refused.
        if (event.eventParameters) {
            throw std::runtime_error("Invalid event parameters");
        }
        // Defaults are restored, then the node resets after 1 s, with no store step in between,
        // unlike storeAndReset.
        checkStatus(m_service.restoreDefaultParameters(1));
        sleepFor(1s);
        checkStatus(m_service.sendNMTCommand(NMTCommand::RESET_NODE));
    });
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

// Accepts only the exact, case-sensitive names NmtPreop, NmtNoChange and NmtStop; any other text
// throws and leaves behavior unchanged.
void DevicesHandler::handleErrorBehavior(const std::string& text,
                                         qor::gxlcore::IEMCYService::ErrorBehavior& behavior) {
    using ErrorBehavior = qor::gxlcore::IEMCYService::ErrorBehavior;
    if (text == "NmtPreop") {
        behavior = ErrorBehavior::NMT_PREOP;
    } else if (text == "NmtNoChange") {
        behavior = ErrorBehavior::NMT_NO_CHANGE;
    } else if (text == "NmtStop") {
        behavior = ErrorBehavior::NMT_STOP;
    } else {
        throw std::runtime_error("Invalid representation of ErrorBehavior: " + text);
    }
}

}  // namespace qor::config_server
