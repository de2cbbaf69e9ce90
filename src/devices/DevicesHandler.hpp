#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "devices/SafetyWordTable.hpp"
#include "msg/DeviceReplies.hpp"
#include "msg/Events.hpp"
#include "qor/gxlcore/IService.hpp"
#include "server/Handler.hpp"

namespace qor::config_server {

// "devices" events: the identity of the connected drive, reading and applying each configuration area,
// restoring the defaults, exporting and importing the drive's configuration file.
class DevicesHandler : public Handler {
public:
    using SafetyControlWordId = qor::gxlcore::ISafeMotionService::SafetyControlWordId;
    using SafetyStatusWordId = qor::gxlcore::ISafeMotionService::SafetyStatusWordId;

    // The velocity-mode values that no reply shows, sent back unchanged on each apply.
    struct VelocityParams {
        std::uint16_t setPointFactorNumerator = 1;
        std::uint16_t setPointFactorDenominator = 1;
        std::uint32_t dimensionFactorNumerator = 1;
        std::uint32_t dimensionFactorDenominator = 1;
    };

    DevicesHandler(qor::gxlcore::IService& service, std::mutex& driveMutex);
    ~DevicesHandler() override = default;

    void devices(ws::WebSocket& socket, const msg::config_server::Event& event);
    void deviceConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void getPIDProfile(ws::WebSocket& socket, const msg::config_server::Event& event);
    void getVelocityMode(ws::WebSocket& socket, const msg::config_server::Event& event);
    void getCANConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void getSafetyConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void getPDOsConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void getSRDOsConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void getSDOsConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void restoreConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void applyConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void applyVelocityMode(ws::WebSocket& socket, const msg::config_server::Event& event);
    void applyPIDProfile(ws::WebSocket& socket, const msg::config_server::Event& event);
    void applyCANConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void applySafetyConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void applyPDOsConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void applySRDOsConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void applySDOsConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void getSafetyWordsConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void applySafetyWordsConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void getConnectConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void applyConnectConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void exportConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);
    void importConfiguration(ws::WebSocket& socket, const msg::config_server::Event& event);

    static std::string encodeBufferToBase64(const std::vector<std::uint8_t>& buffer);
    static std::vector<std::uint8_t> decodeBufferFromBase64(const std::string& text);

    static void handleErrorBehavior(const std::string& text,
                                    qor::gxlcore::IEMCYService::ErrorBehavior& behavior);

    static VelocityParams m_velocity_params;

private:
    // Sends one NMT command to the drive.
    void selectNMTState(const qor::gxlcore::INMTService::NMTCommand& command);
    // Stores every parameter of the drive, then resets it so the stored values take effect.
    void storeAndReset();

    // A word's safety functions as the drive holds them.
    std::vector<std::uint32_t> readSafetyWord(const SafetyWordKey& word);
    // Writes a word's safety functions unless the drive holds exactly them; true when written.
    bool writeSafetyWord(const SafetyWordKey& word, const std::vector<std::uint32_t>& functions);
};

// True when any parameter's key is exactly the text.
bool findKey(const std::vector<msg::config_server::EventParameter>& parameters, const std::string& key);
// The position of the first parameter with the key; "Key not found: {}" when there is none.
int findIndex(const std::vector<msg::config_server::EventParameter>& parameters, const std::string& key);
msg::config_server::CANInterface transform(const qor::gxlcore::ICoreService::CanDeviceInformation& device);

}  // namespace qor::config_server
