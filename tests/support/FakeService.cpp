/*
 * Implements a recording fake of the drive service: every operation passes through record, which
 * appends one text line of its name and arguments and picks its return status from the failures
 * injected by failOn. Arguments become text through the describe overloads and join, so tests can
 * compare calls() against exact strings. Getters hand the status and the configured public member,
 * or the record that lookup finds, to answer, which copies it into the caller's output only on
 * STATUS_OK. The line is recorded before any file is touched or any output written, so a failing
 * call still leaves its trace.
 */
#include "support/FakeService.hpp"

#include <fstream>
#include <iterator>
#include <type_traits>

#include <fmt/format.h>

#include "qor/gxlcore/Status.hpp"

namespace qor::config_server::test {

namespace {

using namespace qor::gxlcore;

// An object address or mapping entry, written in hexadecimal.
struct Hex {
    // Wrapping the number selects the describe overload that writes 0x and eight digits instead of
    // decimal.
    std::uint32_t value;
};

// Declared ahead because the record overloads below call it; the body comes after every describe
// overload, so each of them is visible when join is instantiated.
template <typename... T>
std::string join(const T&... values);

// bool is also arithmetic, so the template below would match it too. This non-template overload
// wins the tie and writes true or false instead of 1 or 0.
std::string describe(bool value) {
    return value ? "true" : "false";
}

std::string describe(const std::string& value) {
    return fmt::format("\"{}\"", value);
}

// # adds the 0x, and the width of 10 includes it, so 0x10 is written 0x00000010 and 0x60910120
// keeps all eight digits.
std::string describe(Hex address) {
    return fmt::format("{:#010x}", address.value);
}

// Covers every other number and every enum. Enums are written as their underlying number, so an
// NMT command or word id shows up as a plain decimal in the call line.
template <typename T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T> std::string describe(T value) {
    if constexpr (std::is_enum_v<T>) {
        return fmt::format("{}", static_cast<std::underlying_type_t<T>>(value));
    } else {
        // Unary plus writes 8-bit values as numbers.
        return fmt::format("{}", +value);
    }
}

// Each entry is written like an address, e.g. [0x60400010, 0x60410010]; an empty list gives [].
std::string describe(const std::vector<ObjectAddress>& entries) {
    std::string text;
    const char* separator = "";
    // The separator starts empty and becomes ", " after the first entry, so there is no leading or
    // trailing comma.
    for (const auto& entry : entries) {
        text += separator + describe(Hex{entry});
        separator = ", ";
    }
    return "[" + text + "]";
}

// Each element goes through whichever describe overload fits its type, inside brackets; an empty
// mapping gives [].
std::string describe(const ISafeMotionService::SafetyWordMapping& mapping) {
    std::string text;
    const char* separator = "";
    for (const auto& function : mapping) {
        text += separator + describe(function);
        separator = ", ";
    }
    return "[" + text + "]";
}

// Record overloads list their fields through join without brackets, so a setter that joins a
// number with a record, such as setSTOParameters, gets one flat list like "3, <field>, <field>".
std::string describe(const ICoreService::CanDeviceInformation& d) {
    return join(d.name, d.bitrate, d.active, d.vcan);
}

std::string describe(const ICommunicationService::NetParameters& p) {
    return join(p.bitTiming, p.nodeId, p.rtActivated);
}

std::string describe(const ICommunicationService::ComParameters& p) {
    return join(p.syncCobId, p.producerTime);
}

std::string describe(const ICommunicationService::SDOServerParameters& p) {
    return join(p.cobIdClientServer, p.cobIdServerClient);
}

std::string describe(const ICommunicationService::PDOCommunication& c) {
    return join(c.cobId, c.enable, c.transmissionType, c.eventTimer);
}

std::string describe(const ICommunicationService::PDOMapping& m) {
    // The count goes through the arithmetic overload, so an 8-bit count is still written as a
    // number.
    return fmt::format("count={}, {}", describe(m.count), describe(m.entries));
}

std::string describe(const ISRDOService::SRDOCommunication& c) {
    return join(c.valid, c.sct, c.srvt, c.transmissionType, c.cobId1, c.cobId2);
}

std::string describe(const ISafeMotionService::STOParameters& p) {
    return join(p.restartAcknowledgeBehavior, p.activateSbc);
}

std::string describe(const ISafeMotionService::SMSParameters& p) {
    return join(p.velocityMaximumPositive, p.velocityMaximumNegative, p.stoErrorReaction);
}

std::string describe(const ISafeMotionService::SLSParameters& p) {
    return join(p.timeToVelocityMonitoring, p.velocityLimit, p.timeForVelocityInLimits, p.stoErrorReaction);
}

std::string describe(const ISafeMotionService::SLSaParameters& p) {
    return join(p.timeToPositiveVelocityMonitoring, p.positiveVelocityLimit,
                p.timeForPositiveVelocityInLimits, p.timeToNegativeVelocityMonitoring,
                p.negativeVelocityLimit, p.timeForNegativeVelocityInLimits, p.stoErrorReaction);
}

std::string describe(const IManufacturerService::PIDProfile& p) {
    return join(p.proportional, p.integral, p.derivative, p.integralAntiWindupTimeConstant,
                p.derivativeFilterTimeConstant);
}

std::string describe(const IVelocityModeService::VelocityModeParameters& p) {
    return join(p.minAmount, p.maxAmount, p.accelerationDeltaSpeed, p.accelerationDeltaTime,
                p.decelerationDeltaSpeed, p.decelerationDeltaTime, p.quickStopDeltaSpeed,
                p.quickStopDeltaTime, p.setPointFactorNumerator, p.setPointFactorDenominator,
                p.dimensionFactorNumerator, p.dimensionFactorDenominator);
}

template <typename... T>
std::string join(const T&... values) {
    // The comma fold runs left to right: each value is appended after the current separator, which
    // then becomes ", ". With no values, the result is the empty text that record uses for
    // "name()".
    std::string text;
    const char* separator = "";
    ((text += separator + describe(values), separator = ", "), ...);
    return text;
}

// The configured entry, or a zero record where none is.
template <typename Map>
typename Map::mapped_type lookup(const Map& map, const typename Map::key_type& key) {
    // Uses find instead of operator[], so a read for an unconfigured key inserts nothing into the
    // public map. The missing case returns a value-initialized record, all zero or empty.
    const auto found = map.find(key);
    return found == map.end() ? typename Map::mapped_type{} : found->second;
}

template <typename T>
int answer(int status, T& output, const T& source) {
    // Every getter goes through here, so the status alone decides whether the caller's output
    // changes, whatever was configured.
    if (status == STATUS_OK) {
        output = source;
    }
    return status;
}

}  // namespace

void FakeService::failOn(const std::string& operation, int status, int call) {
    // Storing the same operation and call number again replaces the earlier status. Call numbers
    // count from the fake's creation: clearCalls empties only the call lines, not m_callCounts.
    m_failures[{operation, call}] = status;
}

int FakeService::record(std::string_view operation, std::string arguments) {
    // For example, record("connect", "5") appends "connect(5)".
    m_calls.push_back(fmt::format("{}({})", operation, arguments));
    const std::string name(operation);
    // Counted before the failures are looked up, so the first call of an operation is call 1,
    // matching failOn.
    const int call = ++m_callCounts[name];
    // The entry for this exact call number is tried before the every-call entry 0. For example,
    // failOn("connect", 5) with failOn("connect", 7, 2) makes call 1 return 5, call 2 return 7 and
    // call 3 return 5 again.
    for (const int key : {call, 0}) {
        const auto failure = m_failures.find({name, key});
        if (failure != m_failures.end()) {
            return failure->second;
        }
    }
    return STATUS_OK;
}

template <typename T>
int FakeService::getValue(std::string_view operation, const ObjectAddress& address, T& value) {
    // Only the address is recorded; the type shows in the operation name.
    const int status = record(operation, describe(Hex{address}));
    const auto stored = values.find(address);
    // On an injected failure the output is left untouched. On success with no stored address,
    // answer writes T{}, so an unknown address reads as zero or empty.
    if (status != STATUS_OK || stored == values.end()) {
        return answer(status, value, T{});
    }
    // Needs the exact stored alternative: an int32 value read with getValueInt64 fails instead of
    // being widened. This is only checked once the status is STATUS_OK.
    const T* typed = std::get_if<T>(&stored->second);
    if (typed == nullptr) {
        return STATUS_TYPE_MISMATCH;
    }
    value = *typed;
    return status;
}

// ICoreService

int FakeService::getCanDevices(std::vector<CanDeviceInformation>& devices) {
    return answer(record("getCanDevices"), devices, canDevices);
}

int FakeService::setCanDeviceParameters(const CanDeviceInformation& device) {
    return record("setCanDeviceParameters", describe(device));
}

int FakeService::getCanDevice(std::string& name) {
    return answer(record("getCanDevice"), name, canDevice);
}

int FakeService::getConnectionParameter(std::uint32_t& value) {
    return answer(record("getConnectionParameter"), value, connectionParameter);
}

int FakeService::connect(const std::uint8_t& nodeId) {
    return record("connect", describe(nodeId));
}

int FakeService::getConnectionStatus(bool& isConnected, bool& isReady) {
    // One recorded line and one status cover both outputs: on failure neither is written.
    const int status = record("getConnectionStatus");
    answer(status, isConnected, connected);
    return answer(status, isReady, ready);
}

int FakeService::getConnectedNodeId(std::uint8_t& nodeId) {
    return answer(record("getConnectedNodeId"), nodeId, connectedNodeId);
}

int FakeService::exportDCF(const std::string& path, const std::string& outputFileName,
                           const std::string& callerName) {
    const int status = record("exportDCF", join(path, outputFileName, callerName));
    // Set before the status check, so a test can see the path even of a failing call.
    dcfPath = path;
    if (status != STATUS_OK) {
        return status;
    }
    // Writes a real file, replacing any earlier content, so the path must be writable. An injected
    // failure returns above, before any file is written.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(exportedDCF.data()),
               static_cast<std::streamsize>(exportedDCF.size()));
    // If the file could not be opened, the write fails too, so both cases return STATUS_FILE_ERROR
    // after the call was already recorded as it was.
    return file.good() ? status : STATUS_FILE_ERROR;
}

int FakeService::importDCF(const std::string& path) {
    const int status = record("importDCF", describe(path));
    dcfPath = path;
    if (status != STATUS_OK) {
        return status;
    }
    std::ifstream file(path, std::ios::binary);
    // A missing or unreadable file returns STATUS_FILE_ERROR and leaves importedDCF as it was.
    if (!file) {
        return STATUS_FILE_ERROR;
    }
    // Replaces any earlier contents with every byte of the file, read unformatted, so no
    // whitespace is skipped.
    importedDCF.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return status;
}

// INMTService

int FakeService::sendNMTCommand(const NMTCommand& command) {
    return record("sendNMTCommand", describe(command));
}

// IEMCYService

int FakeService::getErrorBehavior(const std::uint32_t& subIndex, ErrorBehavior& behavior) {
    return answer(record("getErrorBehavior", describe(subIndex)), behavior, lookup(errorBehaviors, subIndex));
}

int FakeService::setErrorBehavior(const std::uint32_t& subIndex, const ErrorBehavior& behavior) {
    return record("setErrorBehavior", join(subIndex, behavior));
}

// IPDSService

int FakeService::getPolarity(bool& value) {
    return answer(record("getPolarity"), value, polarity);
}

int FakeService::setPolarity(const bool& value) {
    return record("setPolarity", describe(value));
}

// ISafeMotionService

int FakeService::getSafetyControlWordMapping(const SafetyControlWordId& id, SafetyWordMapping& mapping) {
    return answer(record("getSafetyControlWordMapping", describe(id)), mapping,
                  lookup(controlWordMappings, id));
}

int FakeService::setSafetyControlWordMapping(const SafetyControlWordId& id,
                                             const SafetyWordMapping& mapping) {
    // Unlike every other set operation here, which only records, the two safety-word setters store
    // the mapping. A failed write keeps the earlier mapping, so the next read still returns it.
    const int status = record("setSafetyControlWordMapping", join(id, mapping));
    if (status == STATUS_OK) {
        controlWordMappings[id] = mapping;
    }
    return status;
}

int FakeService::getSafetyStatusWordMapping(const SafetyStatusWordId& id, SafetyWordMapping& mapping) {
    return answer(record("getSafetyStatusWordMapping", describe(id)), mapping,
                  lookup(statusWordMappings, id));
}

int FakeService::setSafetyStatusWordMapping(const SafetyStatusWordId& id, const SafetyWordMapping& mapping) {
    const int status = record("setSafetyStatusWordMapping", join(id, mapping));
    if (status == STATUS_OK) {
        statusWordMappings[id] = mapping;
    }
    return status;
}

int FakeService::getSTOParameters(const std::uint32_t& number, STOParameters& parameters, std::uint16_t&) {
    // The unnamed last output is never written and keeps whatever the caller put in it, as in the
    // other getters that take one.
    return answer(record("getSTOParameters", describe(number)), parameters, lookup(stoParameters, number));
}

int FakeService::setSTOParameters(const std::uint32_t& number, const STOParameters& parameters) {
    return record("setSTOParameters", join(number, parameters));
}

int FakeService::getSMSParameters(const std::uint32_t& number, SMSParameters& parameters, std::uint16_t&) {
    return answer(record("getSMSParameters", describe(number)), parameters, lookup(smsParameters, number));
}

int FakeService::setSMSParameters(const std::uint32_t& number, const SMSParameters& parameters) {
    return record("setSMSParameters", join(number, parameters));
}

int FakeService::getSDIParameters(const std::uint32_t& number, std::uint32_t& velocityZeroWindow,
                                  std::uint16_t&) {
    return answer(record("getSDIParameters", describe(number)), velocityZeroWindow,
                  lookup(sdiVelocityZeroWindows, number));
}

int FakeService::setSDIParameters(const std::uint32_t& number, const std::uint32_t& velocityZeroWindow) {
    return record("setSDIParameters", join(number, velocityZeroWindow));
}

int FakeService::getSLSParameters(const std::uint32_t& number, SLSParameters& parameters, std::uint16_t&) {
    return answer(record("getSLSParameters", describe(number)), parameters, lookup(slsParameters, number));
}

int FakeService::setSLSParameters(const std::uint32_t& number, const SLSParameters& parameters) {
    return record("setSLSParameters", join(number, parameters));
}

int FakeService::getSLSaParameters(const std::uint32_t& number, SLSaParameters& parameters, std::uint16_t&) {
    return answer(record("getSLSaParameters", describe(number)), parameters, lookup(slsaParameters, number));
}

int FakeService::setSLSaParameters(const std::uint32_t& number, const SLSaParameters& parameters) {
    return record("setSLSaParameters", join(number, parameters));
}

int FakeService::getSBCParameters(const std::uint32_t& number, std::uint16_t& brakeTimeDelay,
                                  std::uint16_t&) {
    return answer(record("getSBCParameters", describe(number)), brakeTimeDelay,
                  lookup(sbcBrakeTimeDelays, number));
}

// ICommunicationService

int FakeService::getIdentity(IdentityInfo& value) {
    return answer(record("getIdentity"), value, identity);
}

int FakeService::storeParameters(const std::uint8_t& subIndex) {
    return record("storeParameters", describe(subIndex));
}

int FakeService::restoreDefaultParameters(const std::uint8_t& subIndex) {
    return record("restoreDefaultParameters", describe(subIndex));
}

int FakeService::getNetParameters(NetParameters& parameters) {
    return answer(record("getNetParameters"), parameters, netParameters);
}

int FakeService::setNetParameters(const NetParameters& parameters) {
    return record("setNetParameters", describe(parameters));
}

int FakeService::getComParameters(ComParameters& parameters) {
    return answer(record("getComParameters"), parameters, comParameters);
}

int FakeService::setComParameters(const ComParameters& parameters) {
    return record("setComParameters", describe(parameters));
}

int FakeService::getSDOServerParameters(const std::uint32_t& number, SDOServerParameters& parameters) {
    return answer(record("getSDOServerParameters", describe(number)), parameters, lookup(sdoServers, number));
}

int FakeService::setSDOServerParameters(const std::uint32_t& number, const SDOServerParameters& parameters) {
    return record("setSDOServerParameters", join(number, parameters));
}

int FakeService::getRPDOCommunication(const std::uint32_t& number, PDOCommunication& communication) {
    return answer(record("getRPDOCommunication", describe(number)), communication,
                  lookup(rpdoCommunications, number));
}

int FakeService::setRPDOCommunication(const std::uint32_t& number, const PDOCommunication& communication) {
    return record("setRPDOCommunication", join(number, communication));
}

int FakeService::getTPDOCommunication(const std::uint32_t& number, PDOCommunication& communication) {
    return answer(record("getTPDOCommunication", describe(number)), communication,
                  lookup(tpdoCommunications, number));
}

int FakeService::setTPDOCommunication(const std::uint32_t& number, const PDOCommunication& communication) {
    return record("setTPDOCommunication", join(number, communication));
}

int FakeService::getRPDOMapping(const std::uint32_t& number, PDOMapping& mapping) {
    return answer(record("getRPDOMapping", describe(number)), mapping, lookup(rpdoMappings, number));
}

int FakeService::setRPDOMapping(const std::uint32_t& number, const PDOMapping& mapping) {
    return record("setRPDOMapping", join(number, mapping));
}

int FakeService::getTPDOMapping(const std::uint32_t& number, PDOMapping& mapping) {
    return answer(record("getTPDOMapping", describe(number)), mapping, lookup(tpdoMappings, number));
}

int FakeService::setTPDOMapping(const std::uint32_t& number, const PDOMapping& mapping) {
    return record("setTPDOMapping", join(number, mapping));
}

// IManufacturerService

int FakeService::getPIDProfile(PIDProfile& profile) {
    return answer(record("getPIDProfile"), profile, pidProfile);
}

int FakeService::setPIDProfile(const PIDProfile& profile) {
    return record("setPIDProfile", describe(profile));
}

int FakeService::getProductReference(std::string& reference) {
    return answer(record("getProductReference"), reference, productReference);
}

int FakeService::getSoftwareVersion(std::string& version) {
    return answer(record("getSoftwareVersion"), version, softwareVersion);
}

int FakeService::getHardwareNumber(std::uint32_t& number) {
    return answer(record("getHardwareNumber"), number, hardwareNumber);
}

int FakeService::getHardwareRevision(std::uint32_t& revision) {
    return answer(record("getHardwareRevision"), revision, hardwareRevision);
}

int FakeService::getSupplyState(const std::uint32_t& supply, bool& enabled) {
    return answer(record("getSupplyState", describe(supply)), enabled, lookup(supplyStates, supply));
}

int FakeService::setSupplyState(const std::uint32_t& supply, const bool& enabled) {
    return record("setSupplyState", join(supply, enabled));
}

int FakeService::getExternalBrakePresence(bool& presence) {
    return answer(record("getExternalBrakePresence"), presence, externalBrakePresence);
}

int FakeService::setExternalBrakePresence(const bool& presence) {
    return record("setExternalBrakePresence", describe(presence));
}

// IVelocityModeService

int FakeService::getVelocityModeParameters(VelocityModeParameters& parameters) {
    return answer(record("getVelocityModeParameters"), parameters, velocityModeParameters);
}

int FakeService::setVelocityModeParameters(const VelocityModeParameters& parameters) {
    return record("setVelocityModeParameters", describe(parameters));
}

// ISRDOService

int FakeService::getSRDOCommunication(const std::uint32_t& number, SRDODirection& direction,
                                      SRDOCommunication& communication, std::uint16_t&) {
    const int status = record("getSRDOCommunication", describe(number));
    // One lookup gives both outputs; an unknown number reads as direction 0 with a zero
    // communication record.
    const SRDO srdo = lookup(srdos, number);
    // Both outputs follow the same status, so an injected failure leaves direction and
    // communication untouched.
    answer(status, direction, srdo.direction);
    return answer(status, communication, srdo.communication);
}

int FakeService::setSRDOCommunication(const std::uint32_t& number, const SRDOCommunication& communication) {
    return record("setSRDOCommunication", join(number, communication));
}

int FakeService::getSRDOMapping(const std::uint32_t& number, SRDOMapping& mapping) {
    return answer(record("getSRDOMapping", describe(number)), mapping, lookup(srdoMappings, number));
}

int FakeService::commitConfiguration() {
    // Only records and returns the status; no member changes, so tests check its place in calls()
    // against the setters before it.
    return record("commitConfiguration");
}

// ICANOpenService

int FakeService::getValueString(const ObjectAddress& address, std::string& value) {
    // Reads only the std::string alternative stored at that exact address.
    return getValue("getValueString", address, value);
}

int FakeService::setValueString(const ObjectAddress& address, const std::string& value) {
    // Set operations for values only record, e.g. setValueString(0x60910120, "abc"); values stays
    // unchanged, so a later get still returns what the test configured.
    return record("setValueString", join(Hex{address}, value));
}

int FakeService::getValueInt64(const ObjectAddress& address, std::int64_t& value) {
    return getValue("getValueInt64", address, value);
}

int FakeService::setValueInt64(const ObjectAddress& address, const std::int64_t& value) {
    return record("setValueInt64", join(Hex{address}, value));
}

int FakeService::getValueInt32(const ObjectAddress& address, std::int32_t& value) {
    return getValue("getValueInt32", address, value);
}

int FakeService::setValueInt32(const ObjectAddress& address, const std::int32_t& value) {
    return record("setValueInt32", join(Hex{address}, value));
}

int FakeService::getValueInt16(const ObjectAddress& address, std::int16_t& value) {
    return getValue("getValueInt16", address, value);
}

int FakeService::setValueInt16(const ObjectAddress& address, const std::int16_t& value) {
    return record("setValueInt16", join(Hex{address}, value));
}

int FakeService::getValueInt8(const ObjectAddress& address, std::int8_t& value) {
    return getValue("getValueInt8", address, value);
}

int FakeService::setValueInt8(const ObjectAddress& address, const std::int8_t& value) {
    // The 8-bit value goes through the unary plus, so -3 is written as -3, not as a character.
    return record("setValueInt8", join(Hex{address}, value));
}

int FakeService::getValueUInt64(const ObjectAddress& address, std::uint64_t& value) {
    return getValue("getValueUInt64", address, value);
}

int FakeService::setValueUInt64(const ObjectAddress& address, const std::uint64_t& value) {
    return record("setValueUInt64", join(Hex{address}, value));
}

int FakeService::getValueUInt32(const ObjectAddress& address, std::uint32_t& value) {
    return getValue("getValueUInt32", address, value);
}

int FakeService::setValueUInt32(const ObjectAddress& address, const std::uint32_t& value) {
    return record("setValueUInt32", join(Hex{address}, value));
}

int FakeService::getValueUInt16(const ObjectAddress& address, std::uint16_t& value) {
    return getValue("getValueUInt16", address, value);
}

int FakeService::setValueUInt16(const ObjectAddress& address, const std::uint16_t& value) {
    return record("setValueUInt16", join(Hex{address}, value));
}

int FakeService::getValueUInt8(const ObjectAddress& address, std::uint8_t& value) {
    return getValue("getValueUInt8", address, value);
}

int FakeService::setValueUInt8(const ObjectAddress& address, const std::uint8_t& value) {
    return record("setValueUInt8", join(Hex{address}, value));
}

int FakeService::getValueFloat(const ObjectAddress& address, float& value) {
    return getValue("getValueFloat", address, value);
}

int FakeService::setValueFloat(const ObjectAddress& address, const float& value) {
    // fmt writes the shortest text that reads back to the same float, so 0.1f appears as 0.1.
    return record("setValueFloat", join(Hex{address}, value));
}

int FakeService::getValueDouble(const ObjectAddress& address, double& value) {
    return getValue("getValueDouble", address, value);
}

int FakeService::setValueDouble(const ObjectAddress& address, const double& value) {
    return record("setValueDouble", join(Hex{address}, value));
}

int FakeService::getValueBool(const ObjectAddress& address, bool& value) {
    return getValue("getValueBool", address, value);
}

int FakeService::setValueBool(const ObjectAddress& address, const bool& value) {
    // Written as true or false through the bool overload, after the address in hexadecimal.
    return record("setValueBool", join(Hex{address}, value));
}

}  // namespace qor::config_server::test
