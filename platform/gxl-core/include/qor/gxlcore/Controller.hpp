/*
 * Declares the drive core that serves every IService operation from a simulated drive whose
 * dictionary comes from the EDS named in the configuration. init has to come first: it hands over
 * the configuration and dispatcher, loads the model and simulation settings, and puts the drive on
 * the bus. The private helpers onDrive and guarded take m_mutex and apply the injected failure
 * named by an operation before running their work. onDrive also needs a connected drive and an up
 * interface. getTyped and setTyped are templates over the C++ type of a value.
 */
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "qor/canopencore/SimulatedDrive.hpp"
#include "qor/gxlcore/CANOpenDispatcher.hpp"
#include "qor/gxlcore/Config.hpp"
#include "qor/gxlcore/IService.hpp"
#include "qor/gxlcore/SimulationSettings.hpp"
#include "qor/tools/EDSParser.hpp"

namespace qor::gxlcore {

// The drive core over the simulated drive: every operation reads or writes objects of the dictionary
// loaded from the EDS. Callers on several threads share it without a common lock.
class Controller : public IService {
public:
    // Takes no collaborators; the configuration and dispatcher only arrive through init.
    Controller();

    int getCoreVersion(std::string& version);
    // Loads the EDS named by the configuration (5 when it cannot be read or parsed), the simulation
    // settings beside the configuration file, and puts the drive on the bus.
    int init(std::shared_ptr<Config> config, std::shared_ptr<ICANOpenDispatcher> dispatcher);
    int setCanDevice(const std::string& name);        // 8 when the name is not a listed interface
    std::shared_ptr<tools::EDSParser> getEDSModel();  // empty before init

    // ICoreService
    int getCanDevices(std::vector<CanDeviceInformation>& devices) override;
    int setCanDeviceParameters(const CanDeviceInformation& device) override;
    int getCanDevice(std::string& name) override;
    int getConnectionParameter(std::uint32_t& value) override;
    // Operations run through onDrive answer 2 while no drive is connected.
    int connect(const std::uint8_t& nodeId) override;
    int getConnectionStatus(bool& connected, bool& ready) override;
    int getConnectedNodeId(std::uint8_t& nodeId) override;
    int exportDCF(const std::string& path, const std::string& outputFileName,
                  const std::string& callerName) override;
    int importDCF(const std::string& path) override;

    // INMTService
    int sendNMTCommand(const NMTCommand& command) override;

    // IEMCYService
    int getErrorBehavior(const std::uint32_t& subIndex, ErrorBehavior& behavior) override;
    int setErrorBehavior(const std::uint32_t& subIndex, const ErrorBehavior& behavior) override;

    // IPDSService
    int getPolarity(bool& polarity) override;
    int setPolarity(const bool& polarity) override;

    // ISafeMotionService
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

    // ICommunicationService
    int getIdentity(IdentityInfo& identity) override;
    // On the simulated drive, a write to 0x1010 is accepted only with the save signature. It then
    // saves the whole dictionary whatever the sub-index, and the object's value is not changed.
    int storeParameters(const std::uint8_t& subIndex) override;
    // Likewise, 0x1011 takes only the load signature and then empties the persisted state; current
    // values are left as they are.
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

    // IManufacturerService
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

    // IVelocityModeService
    int getVelocityModeParameters(VelocityModeParameters& parameters) override;
    int setVelocityModeParameters(const VelocityModeParameters& parameters) override;

    // ISRDOService
    int getSRDOCommunication(const std::uint32_t& number, SRDODirection& direction,
                             SRDOCommunication& communication, std::uint16_t& extra) override;
    // On the drive, SRDO communication and mapping objects can be written only in pre-operational.
    // Each such write clears the 0x13FE valid flag until the SRDO configuration is committed
    // again.
    int setSRDOCommunication(const std::uint32_t& number, const SRDOCommunication& communication) override;
    int getSRDOMapping(const std::uint32_t& number, SRDOMapping& mapping) override;
    // SimulatedDrive::commitSRDOConfiguration works only in pre-operational. It writes a CRC
    // signature into 0x13FF for each SRDO whose objects are complete, then sets 0x13FE.
    int commitConfiguration() override;

    // ICANOpenService
    int getValueString(const ObjectAddress& address, std::string& value) override;
    // On the drive, a write fails with a type mismatch when the value's variant alternative does
    // not match the object's data type kind: signed, unsigned or boolean, real, or other kinds
    // such as strings.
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
    using DriveAccess = std::function<int(canopencore::SimulatedDrive&)>;

    // Under the Controller's lock: the injected failure of the operation, else access on the connected
    // drive (2 when there is none or the CAN interface in use is down).
    int onDrive(const char* operation, const DriveAccess& access);
    // Under the Controller's lock: the injected failure of the operation, else work.
    int guarded(const char* operation, const std::function<int()>& work);
    // Returns a mutable pointer, so a caller can change the listed interface's entry in place.
    CanDeviceInformation* findInterface(const std::string& name);

    // T is the C++ type handed back. types is a list of 16-bit data type codes, the width of an
    // EDS object's dataType. operation is a name of the kind onDrive and guarded take for injected
    // failures.
    template <class T>
    int getTyped(const char* operation, ObjectAddress address, T& value,
                 std::initializer_list<std::uint16_t> types);
    // Write counterpart of getTyped, with the same three inputs.
    template <class T>
    int setTyped(const char* operation, ObjectAddress address, const T& value,
                 std::initializer_list<std::uint16_t> types);

    // Serialises operations that pass through onDrive and guarded, since callers hold no common
    // lock.
    std::mutex m_mutex;
    std::shared_ptr<Config> m_config;
    std::shared_ptr<ICANOpenDispatcher> m_dispatcher;
    std::shared_ptr<tools::EDSParser> m_model;
    // The simulation settings that init reads from beside the configuration file.
    SimulationSettings m_settings;
    // Name of the CAN interface in use; onDrive answers 2 when that interface is down.
    std::string m_canDevice;
    // Starts false: no drive is connected after construction.
    bool m_connected = false;
    // CANopen node ids run from 1 to 127, so the starting 0 names no node.
    std::uint8_t m_connectedNodeId = 0;
};

}  // namespace qor::gxlcore
