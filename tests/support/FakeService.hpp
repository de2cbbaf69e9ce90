#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qor/gxlcore/IService.hpp"

namespace qor::config_server::test {

// A recording stand-in for the drive core, for handler unit tests.
//
// Every call appends one line to calls(): the operation's name and its input arguments, e.g.
// "setValueUInt32(0x60910120, 7)", "setTPDOMapping(2, count=2, [0x60400010, 0x60410010])",
// "getIdentity()". Object addresses and mapping entries are written as 0x and eight hexadecimal digits,
// every other number in decimal, booleans as true/false, texts in double quotes, records as their
// fields in declaration order.
//
// Each call returns 1 unless a status was injected with failOn. A successful getter copies its output
// from the public members below; what is not configured reads as zero or empty. A failing getter leaves
// its output untouched.
class FakeService : public qor::gxlcore::IService {
public:
    using ObjectAddress = qor::gxlcore::ObjectAddress;
    using Value =
        std::variant<std::string, std::int64_t, std::int32_t, std::int16_t, std::int8_t, std::uint64_t,
                     std::uint32_t, std::uint16_t, std::uint8_t, float, double, bool>;

    struct SRDO {
        SRDODirection direction = 0;
        SRDOCommunication communication;
    };

    const std::vector<std::string>& calls() const { return m_calls; }
    // Appends a line that is no core call, such as a wait of the caller, so tests see it in order.
    void note(std::string line) { m_calls.push_back(std::move(line)); }
    void clearCalls() { m_calls.clear(); }

    // Makes the operation return status: on every call, or only on its n-th call (counted from 1).
    void failOn(const std::string& operation, int status, int call = 0);

    // ICoreService
    std::vector<CanDeviceInformation> canDevices;
    std::string canDevice;
    std::uint32_t connectionParameter = 0;
    bool connected = false;
    bool ready = false;
    std::uint8_t connectedNodeId = 0;
    std::vector<std::uint8_t> exportedDCF;  // written into the path that exportDCF is given
    std::vector<std::uint8_t> importedDCF;  // what the file given to importDCF held
    std::string dcfPath;                    // the path of the last exportDCF or importDCF

    // IEMCYService, by sub-index.
    std::map<std::uint32_t, ErrorBehavior> errorBehaviors;

    // IPDSService
    bool polarity = false;

    // ISafeMotionService, by word id or function number. A successful word write is kept, as the drive
    // would, so a later read of the word returns it.
    std::map<SafetyControlWordId, SafetyWordMapping> controlWordMappings;
    std::map<SafetyStatusWordId, SafetyWordMapping> statusWordMappings;
    std::map<std::uint32_t, STOParameters> stoParameters;
    std::map<std::uint32_t, SMSParameters> smsParameters;
    std::map<std::uint32_t, std::uint32_t> sdiVelocityZeroWindows;
    std::map<std::uint32_t, SLSParameters> slsParameters;
    std::map<std::uint32_t, SLSaParameters> slsaParameters;
    std::map<std::uint32_t, std::uint16_t> sbcBrakeTimeDelays;

    // ICommunicationService, SDOs and PDOs by number.
    IdentityInfo identity;
    NetParameters netParameters;
    ComParameters comParameters;
    std::map<std::uint32_t, SDOServerParameters> sdoServers;
    std::map<std::uint32_t, PDOCommunication> rpdoCommunications;
    std::map<std::uint32_t, PDOCommunication> tpdoCommunications;
    std::map<std::uint32_t, PDOMapping> rpdoMappings;
    std::map<std::uint32_t, PDOMapping> tpdoMappings;

    // IManufacturerService, supplies by id.
    PIDProfile pidProfile;
    std::string productReference;
    std::string softwareVersion;
    std::uint32_t hardwareNumber = 0;
    std::uint32_t hardwareRevision = 0;
    std::map<std::uint32_t, bool> supplyStates;
    bool externalBrakePresence = false;

    // IVelocityModeService
    VelocityModeParameters velocityModeParameters;

    // ISRDOService, by SRDO number.
    std::map<std::uint32_t, SRDO> srdos;
    std::map<std::uint32_t, SRDOMapping> srdoMappings;

    // ICANOpenService, by the exact address given. A typed get of a value stored with another type
    // fails with STATUS_TYPE_MISMATCH.
    std::map<ObjectAddress, Value> values;

    int getCanDevices(std::vector<CanDeviceInformation>& devices) override;
    int setCanDeviceParameters(const CanDeviceInformation& device) override;
    int getCanDevice(std::string& name) override;
    int getConnectionParameter(std::uint32_t& value) override;
    int connect(const std::uint8_t& nodeId) override;
    int getConnectionStatus(bool& isConnected, bool& isReady) override;
    int getConnectedNodeId(std::uint8_t& nodeId) override;
    int exportDCF(const std::string& path, const std::string& outputFileName,
                  const std::string& callerName) override;
    int importDCF(const std::string& path) override;

    int sendNMTCommand(const NMTCommand& command) override;

    int getErrorBehavior(const std::uint32_t& subIndex, ErrorBehavior& behavior) override;
    int setErrorBehavior(const std::uint32_t& subIndex, const ErrorBehavior& behavior) override;

    int getPolarity(bool& value) override;
    int setPolarity(const bool& value) override;

    int getSafetyControlWordMapping(const SafetyControlWordId& id, SafetyWordMapping& mapping) override;
    int setSafetyControlWordMapping(const SafetyControlWordId& id, const SafetyWordMapping& mapping) override;
    int getSafetyStatusWordMapping(const SafetyStatusWordId& id, SafetyWordMapping& mapping) override;
    int setSafetyStatusWordMapping(const SafetyStatusWordId& id, const SafetyWordMapping& mapping) override;
    int getSTOParameters(const std::uint32_t& number, STOParameters& parameters,
                         std::uint16_t& extra) override;
    int setSTOParameters(const std::uint32_t& number, const STOParameters& parameters) override;
    int getSMSParameters(const std::uint32_t& number, SMSParameters& parameters,
                         std::uint16_t& extra) override;
    int setSMSParameters(const std::uint32_t& number, const SMSParameters& parameters) override;
    int getSDIParameters(const std::uint32_t& number, std::uint32_t& velocityZeroWindow,
                         std::uint16_t& extra) override;
    int setSDIParameters(const std::uint32_t& number, const std::uint32_t& velocityZeroWindow) override;
    int getSLSParameters(const std::uint32_t& number, SLSParameters& parameters,
                         std::uint16_t& extra) override;
    int setSLSParameters(const std::uint32_t& number, const SLSParameters& parameters) override;
    int getSLSaParameters(const std::uint32_t& number, SLSaParameters& parameters,
                          std::uint16_t& extra) override;
    int setSLSaParameters(const std::uint32_t& number, const SLSaParameters& parameters) override;
    int getSBCParameters(const std::uint32_t& number, std::uint16_t& brakeTimeDelay,
                         std::uint16_t& extra) override;

    int getIdentity(IdentityInfo& value) override;
    int storeParameters(const std::uint8_t& subIndex) override;
    int restoreDefaultParameters(const std::uint8_t& subIndex) override;
    int getNetParameters(NetParameters& parameters) override;
    int setNetParameters(const NetParameters& parameters) override;
    int getComParameters(ComParameters& parameters) override;
    int setComParameters(const ComParameters& parameters) override;
    int getSDOServerParameters(const std::uint32_t& number, SDOServerParameters& parameters) override;
    int setSDOServerParameters(const std::uint32_t& number, const SDOServerParameters& parameters) override;
    int getRPDOCommunication(const std::uint32_t& number, PDOCommunication& communication) override;
    int setRPDOCommunication(const std::uint32_t& number, const PDOCommunication& communication) override;
    int getTPDOCommunication(const std::uint32_t& number, PDOCommunication& communication) override;
    int setTPDOCommunication(const std::uint32_t& number, const PDOCommunication& communication) override;
    int getRPDOMapping(const std::uint32_t& number, PDOMapping& mapping) override;
    int setRPDOMapping(const std::uint32_t& number, const PDOMapping& mapping) override;
    int getTPDOMapping(const std::uint32_t& number, PDOMapping& mapping) override;
    int setTPDOMapping(const std::uint32_t& number, const PDOMapping& mapping) override;

    int getPIDProfile(PIDProfile& profile) override;
    int setPIDProfile(const PIDProfile& profile) override;
    int getProductReference(std::string& reference) override;
    int getSoftwareVersion(std::string& version) override;
    int getHardwareNumber(std::uint32_t& number) override;
    int getHardwareRevision(std::uint32_t& revision) override;
    int getSupplyState(const std::uint32_t& supply, bool& enabled) override;
    int setSupplyState(const std::uint32_t& supply, const bool& enabled) override;
    int getExternalBrakePresence(bool& presence) override;
    int setExternalBrakePresence(const bool& presence) override;

    int getVelocityModeParameters(VelocityModeParameters& parameters) override;
    int setVelocityModeParameters(const VelocityModeParameters& parameters) override;

    int getSRDOCommunication(const std::uint32_t& number, SRDODirection& direction,
                             SRDOCommunication& communication, std::uint16_t& extra) override;
    int setSRDOCommunication(const std::uint32_t& number, const SRDOCommunication& communication) override;
    int getSRDOMapping(const std::uint32_t& number, SRDOMapping& mapping) override;
    int commitConfiguration() override;

    int getValueString(const ObjectAddress& address, std::string& value) override;
    int setValueString(const ObjectAddress& address, const std::string& value) override;
    int getValueInt64(const ObjectAddress& address, std::int64_t& value) override;
    int setValueInt64(const ObjectAddress& address, const std::int64_t& value) override;
    int getValueInt32(const ObjectAddress& address, std::int32_t& value) override;
    int setValueInt32(const ObjectAddress& address, const std::int32_t& value) override;
    int getValueInt16(const ObjectAddress& address, std::int16_t& value) override;
    int setValueInt16(const ObjectAddress& address, const std::int16_t& value) override;
    int getValueInt8(const ObjectAddress& address, std::int8_t& value) override;
    int setValueInt8(const ObjectAddress& address, const std::int8_t& value) override;
    int getValueUInt64(const ObjectAddress& address, std::uint64_t& value) override;
    int setValueUInt64(const ObjectAddress& address, const std::uint64_t& value) override;
    int getValueUInt32(const ObjectAddress& address, std::uint32_t& value) override;
    int setValueUInt32(const ObjectAddress& address, const std::uint32_t& value) override;
    int getValueUInt16(const ObjectAddress& address, std::uint16_t& value) override;
    int setValueUInt16(const ObjectAddress& address, const std::uint16_t& value) override;
    int getValueUInt8(const ObjectAddress& address, std::uint8_t& value) override;
    int setValueUInt8(const ObjectAddress& address, const std::uint8_t& value) override;
    int getValueFloat(const ObjectAddress& address, float& value) override;
    int setValueFloat(const ObjectAddress& address, const float& value) override;
    int getValueDouble(const ObjectAddress& address, double& value) override;
    int setValueDouble(const ObjectAddress& address, const double& value) override;
    int getValueBool(const ObjectAddress& address, bool& value) override;
    int setValueBool(const ObjectAddress& address, const bool& value) override;

private:
    // Appends "operation(arguments)" and returns the status of this call.
    int record(std::string_view operation, std::string arguments = {});
    template <typename T>
    int getValue(std::string_view operation, const ObjectAddress& address, T& value);

    std::vector<std::string> m_calls;
    std::map<std::string, int> m_callCounts;
    std::map<std::pair<std::string, int>, int> m_failures;  // (operation, call or 0 for every call) to status
};

}  // namespace qor::config_server::test
