#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::gxlcore {

class ICoreService {
public:
    struct CanDeviceInformation {
        std::string name;
        std::uint32_t bitrate = 0;  // bit/s
        bool active = false;        // the interface is up
        bool vcan = false;          // a virtual interface
    };

    virtual ~ICoreService() = default;

    virtual int getCanDevices(std::vector<CanDeviceInformation>& devices) = 0;
    // Applies the interface's bit rate and active flag and makes it the interface the core connects over.
    virtual int setCanDeviceParameters(const CanDeviceInformation& device) = 0;
    virtual int getCanDevice(std::string& name) = 0;
    virtual int getConnectionParameter(std::uint32_t& value) = 0;
    virtual int connect(const std::uint8_t& nodeId) = 0;
    virtual int getConnectionStatus(bool& connected, bool& ready) = 0;
    virtual int getConnectedNodeId(std::uint8_t& nodeId) = 0;
    virtual int exportDCF(const std::string& path, const std::string& outputFileName,
                          const std::string& callerName) = 0;
    virtual int importDCF(const std::string& path) = 0;
};

}  // namespace qor::gxlcore
