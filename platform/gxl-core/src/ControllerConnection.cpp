/*
 * Manages which host CAN interface the controller uses and the link to one drive node. The
 * interface list lives in m_settings and m_canDevice names the chosen entry. connect boots the
 * drive at a node id through the dispatcher's CANopen service and records it in m_connected and
 * m_connectedNodeId. Each method runs inside guarded and returns a status.
 */
#include "qor/gxlcore/Controller.hpp"
#include "qor/gxlcore/Status.hpp"

// The host's CAN interfaces and the connection to the drive.
namespace qor::gxlcore {

int Controller::getCanDevices(std::vector<CanDeviceInformation>& devices) {
    return guarded("getCanDevices", [&] {
        devices = m_settings.canInterfaces;
        return STATUS_OK;
    });
}

int Controller::setCanDevice(const std::string& name) {
    return guarded("setCanDevice", [&] {
        // Only a listed name is accepted; on failure the current selection stays.
        if (findInterface(name) == nullptr) {
            return STATUS_INVALID_ARGUMENT;
        }
        m_canDevice = name;
        return STATUS_OK;
    });
}

int Controller::setCanDeviceParameters(const CanDeviceInformation& device) {
    return guarded("setCanDeviceParameters", [&] {
        CanDeviceInformation* listed = findInterface(device.name);
        if (listed == nullptr) {
            return STATUS_INVALID_ARGUMENT;
        }
        // Only bitrate and active are taken from the argument; the listed entry's other fields
        // stay as they were.
        listed->bitrate = device.bitrate;
        listed->active = device.active;
        // The interface whose settings the core was handed is the one it connects over.
        m_canDevice = listed->name;
        return STATUS_OK;
    });
}

int Controller::getCanDevice(std::string& name) {
    return guarded("getCanDevice", [&] {
        name = m_canDevice;
        return STATUS_OK;
    });
}

int Controller::getConnectionParameter(std::uint32_t& value) {
    return guarded("getConnectionParameter", [&] {
        const CanDeviceInformation* device = findInterface(m_canDevice);
        // Reports 0 when no listed interface matches the selection.
        value = device == nullptr ? 0 : device->bitrate;
        return STATUS_OK;
    });
}

int Controller::connect(const std::uint8_t& nodeId) {
    return guarded("connect", [&] {
        // Cleared first, so any failed attempt leaves the controller disconnected even if it was
        // connected before.
        m_connected = false;
        const CanDeviceInformation* device = findInterface(m_canDevice);
        // Needs a dispatcher, a selected interface that is listed, and that interface marked
        // active; any missing piece returns STATUS_NOT_CONNECTED before the drive is touched.
        if (m_dispatcher == nullptr || device == nullptr || !device->active) {
            return static_cast<int>(STATUS_NOT_CONNECTED);
        }
        const int status =
            m_dispatcher->getCANOpenService()->accessDrive(nodeId, [](canopencore::SimulatedDrive& drive) {
                drive.boot();
                return static_cast<int>(STATUS_OK);
            });
        if (status == STATUS_OK) {
            m_connected = true;
            m_connectedNodeId = nodeId;
        }
        return status;
    });
}

int Controller::getConnectionStatus(bool& connected, bool& ready) {
    return guarded("getConnectionStatus", [&] {
        connected = m_connected;
        ready = false;
        if (m_connected) {
            // The access status is ignored: if the drive cannot be reached, ready stays false and
            // the call still returns STATUS_OK.
            m_dispatcher->getCANOpenService()->accessDrive(m_connectedNodeId,
                                                           [&ready](canopencore::SimulatedDrive& drive) {
                                                               ready = drive.isReady();
                                                               return static_cast<int>(STATUS_OK);
                                                           });
        }
        return STATUS_OK;
    });
}

// Node 0 while no drive is connected, so that the host's interfaces can still be listed to connect again.
int Controller::getConnectedNodeId(std::uint8_t& nodeId) {
    return guarded("getConnectedNodeId", [&] {
        nodeId = m_connected ? m_connectedNodeId : 0;
        return STATUS_OK;
    });
}

}  // namespace qor::gxlcore
