/*
 * Serves the events that read and write the drive's CANopen communication settings, list the
 * host's CAN interfaces and connect to a node. Reads pass each core call through checkStatus and
 * build the reply only after all of them. The write event moves the drive to pre-operational,
 * converts every parameter, sets the values, then calls storeAndReset. Connecting sends the chosen
 * interface's listed settings to the core while holding the drive mutex, connects to the node,
 * waits up to 2 s for readiness and reads the identity to confirm a drive answers.
 */
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/DevicesHandler.hpp"
#include "devices/WriteEvent.hpp"
#include "server/BooleanValue.hpp"
#include "server/CoreCall.hpp"
#include "server/EventParameters.hpp"
#include "server/Sleep.hpp"
#include "server/WholeText.hpp"

// The drive's CANopen communication settings, and the host's CAN interfaces with the link to the drive.
namespace qor::config_server {

using msg::config_server::Event;
using CanDeviceInformation = qor::gxlcore::ICoreService::CanDeviceInformation;
using ErrorBehavior = qor::gxlcore::IEMCYService::ErrorBehavior;
using NMTCommand = qor::gxlcore::INMTService::NMTCommand;
using namespace std::chrono_literals;

namespace {

// Object address for the EMCY COB-ID, read and written through the typed UInt32 value calls rather
// than a dedicated service call.
constexpr qor::gxlcore::ObjectAddress EMCY_COB_ID = 0x10140020;

// Error behaviour sub-indexes.
constexpr std::uint32_t COMMUNICATION_ERROR = 1;
constexpr std::uint32_t EMERGENCY_ERROR = 2;
constexpr std::uint32_t EMERGENCY_WARNING = 3;

// Ten polls at most: 2 s divided by 200 ms.
constexpr std::chrono::milliseconds READY_POLL = 200ms;
constexpr std::chrono::milliseconds READY_TIMEOUT = 2s;

// The first listed interface of that name.
const CanDeviceInformation* findDevice(const std::vector<CanDeviceInformation>& devices,
                                       const std::string& name) {
    for (const auto& device : devices) {
        if (device.name == name) {
            // Points into devices, so it is valid only while that vector is alive and unchanged.
            return &device;
        }
    }
    return nullptr;
}

// Polls until the drive reports connected and ready, for at most 2 s; running out of time is no failure.
void waitForReadyDrive(qor::gxlcore::IService& service) {
    const auto start = std::chrono::steady_clock::now();
    // A sleep lasts at least as long as asked, so the clock ends the loop first; the sum of the sleeps
    // ends it where sleeping is replaced (tests).
    std::chrono::milliseconds slept{0};
    bool connected = false;
    bool ready = false;
    while (std::chrono::steady_clock::now() - start < READY_TIMEOUT && slept < READY_TIMEOUT) {
        sleepFor(READY_POLL);
        slept += READY_POLL;
        // The first check comes after one full sleep; a failed status call counts as not ready and
        // polling goes on.
        if (service.getConnectionStatus(connected, ready) == CORE_SUCCESS && connected && ready) {
            std::cout << "Controller is ready!" << std::endl;
            return;
        }
    }
}

}  // namespace

// Reads net and com parameters, the EMCY COB-ID and three error behaviours, each through
// checkStatus; the reply is built and sent only after every read.
void DevicesHandler::getCANConfiguration(ws::WebSocket& socket, const Event& event) {
    qor::gxlcore::ICommunicationService::NetParameters net{};
    checkStatus(m_service.getNetParameters(net));
    std::cout << "Net parameters retrieving" << std::endl;

    qor::gxlcore::ICommunicationService::ComParameters com{};
    checkStatus(m_service.getComParameters(com));
    std::cout << "Com parameters retrieving" << std::endl;

    std::uint32_t emcyCobId = 0;
    checkStatus(m_service.getValueUInt32(EMCY_COB_ID, emcyCobId));
    ErrorBehavior communication{};
    ErrorBehavior emergency{};
    ErrorBehavior warning{};
    checkStatus(m_service.getErrorBehavior(COMMUNICATION_ERROR, communication));
    checkStatus(m_service.getErrorBehavior(EMERGENCY_ERROR, emergency));
    checkStatus(m_service.getErrorBehavior(EMERGENCY_WARNING, warning));
    std::cout << "EMCY parameters retrieving" << std::endl;

    msg::config_server::DeviceCANConfiguration reply;
    reply.node_id = net.nodeId;
    reply.bit_timing = net.bitTiming;
    reply.rt_activated = net.rtActivated;
    reply.producer_time = com.producerTime;
    reply.can_id_emcy = emcyCobId;
    reply.can_id_sync = com.syncCobId;
    reply.communication_error_code = communication;
    reply.emergency_error_code = emergency;
    reply.emergency_warning_code = warning;
    sendReply(socket, event, reply);
}

void DevicesHandler::applyCANConfiguration(ws::WebSocket& socket, const Event& event) {
    // The NMT command is sent before the parameters are checked, so a refused request still leaves
    // the drive pre-operational.
    selectNMTState(NMTCommand::ENTER_PRE_OPERATIONAL);
    runWrapped([&] {
        // The values below are taken by position, in this key list's order.
        requireParameterKeys(
            event, {"node_id", "bit_timing", "rt_activated", "producer_time", "can_id_emcy", "can_id_sync",
                    "communication_error_code", "emergency_error_code", "emergency_warning_code"});
        const auto& parameters = *event.eventParameters;
        qor::gxlcore::ICommunicationService::NetParameters net{};
        net.nodeId = toUInt8(parameters[0].value);
        net.bitTiming = toInt32(parameters[1].value);
        net.rtActivated = booleanValue(parameters[2].value);
        qor::gxlcore::ICommunicationService::ComParameters com{};
        com.producerTime = toUInt16(parameters[3].value);
        const std::uint32_t emcyCobId = toUInt32(parameters[4].value);
        com.syncCobId = toUInt16(parameters[5].value);
        const std::int32_t communication = toInt32(parameters[6].value);
        const std::int32_t emergency = toInt32(parameters[7].value);
        const std::int32_t warning = toInt32(parameters[8].value);

        // Nothing is written until every value has converted, so a bad value leaves the drive's
        // settings untouched.
        checkStatus(m_service.setNetParameters(net));
        checkStatus(m_service.setComParameters(com));
        checkStatus(m_service.setValueUInt32(EMCY_COB_ID, emcyCobId));
        std::cout << "Error behavior  com value : " << communication << std::endl;
        std::cout << "Error behavior emcy value : " << emergency << std::endl;
        std::cout << "Error behavior emcy warning value : " << warning << std::endl;
        checkStatus(
            m_service.setErrorBehavior(COMMUNICATION_ERROR, static_cast<ErrorBehavior>(communication)));
        checkStatus(m_service.setErrorBehavior(EMERGENCY_ERROR, static_cast<ErrorBehavior>(emergency)));
        checkStatus(m_service.setErrorBehavior(EMERGENCY_WARNING, static_cast<ErrorBehavior>(warning)));
    });
    storeAndReset();
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

// Lists the host's interfaces, then reports the core's current interface and node id.
void DevicesHandler::getConnectConfiguration(ws::WebSocket& socket, const Event& event) {
    std::vector<CanDeviceInformation> devices;
    checkStatus(m_service.getCanDevices(devices));
    msg::config_server::ConnectConfiguration reply;
    for (const auto& device : devices) {
        reply.interfaces.push_back(transform(device));
    }

    std::uint8_t nodeId = 0;
    checkStatus(m_service.getConnectedNodeId(nodeId));
    std::uint32_t connectionParameter = 0;
    checkStatus(m_service.getConnectionParameter(connectionParameter));
    std::string canDevice;
    checkStatus(m_service.getCanDevice(canDevice));

    reply.current_can_interface = canDevice;
    reply.node_id = nodeId;
    // Bitrate comes from the listed entry named like the current interface: no current interface
    // or no match gives 0.
    const CanDeviceInformation* current = canDevice.empty() ? nullptr : findDevice(devices, canDevice);
    reply.bitrate = current == nullptr ? 0 : current->bitrate;
    sendReply(socket, event, reply);
}

void DevicesHandler::applyConnectConfiguration(ws::WebSocket& socket, const Event& event) {
    requireParameterKeys(event, {"can_interface", "bitrate", "node_id"});
    const auto& parameters = *event.eventParameters;
    const std::string& name = parameters[0].value;
    // The bit rate must be a number, yet the interface keeps the one the core lists for it.
    static_cast<void>(toUInt32(parameters[1].value));
    const std::uint8_t nodeId = toUInt8(parameters[2].value);

    std::vector<CanDeviceInformation> devices;
    checkStatus(m_service.getCanDevices(devices));
    // The name must match exactly, case included.
    const CanDeviceInformation* device = findDevice(devices, name);
    if (device == nullptr) {
        throw WholeTextError<std::runtime_error>(fmt::format("CAN device '{}' not was found", name));
    }
    {
        // Never in the middle of a step of the CANopen stack.
        std::lock_guard lock(m_driveMutex);
        // The active flag checked is the one from the listing above, not a fresh read under the
        // lock.
        if (!device->active) {
            throw std::runtime_error(
                fmt::format("Please ensure your CAN device '{}' is active before proceeding.", name));
        }
        const CanDeviceInformation settings = *device;
        checkStatus(m_service.setCanDeviceParameters(settings));
    }

    // Connects after the lock is released; a failed connect throws a plain runtime_error instead
    // of going through checkStatus.
    if (m_service.connect(nodeId) != CORE_SUCCESS) {
        throw std::runtime_error("Connection failed");
    }
    std::cout << fmt::format("Connect to node {}", static_cast<unsigned>(nodeId)) << std::endl;
    // A drive still not ready after the wait surfaces only if the identity read below fails.
    waitForReadyDrive(m_service);

    qor::gxlcore::ICommunicationService::IdentityInfo identity{};
    // The identity only confirms that a product answers at that node id; its contents are not
    // used.
    if (m_service.getIdentity(identity) != CORE_SUCCESS) {
        throw std::runtime_error(
            fmt::format("RVQ Product with node id '{}' not found", static_cast<unsigned>(nodeId)));
    }
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

}  // namespace qor::config_server
