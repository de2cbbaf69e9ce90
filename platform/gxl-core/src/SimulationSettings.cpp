/*
 * Loads the simulation settings from one section of an INI file: CAN interfaces, the drive's node
 * id, a state directory, boot steps and failures to inject into named operations. Each key goes
 * through parseSetting into a fresh SimulationSettings. The first refused key is logged and fails
 * the whole load, leaving the caller's settings as they were. A failure key is the failure prefix
 * followed by an operation name that must be listed in OPERATIONS.
 */
#include "qor/gxlcore/SimulationSettings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qor/canopencore/Log.hpp"
#include "qor/gxlcore/Status.hpp"
#include "qor/tools/INIParser.hpp"

namespace qor::gxlcore {

namespace {

// Every operation of the core, its dispatcher and the CANopen stack that a simulation can make fail.
// Trivially destructible: the core may still be called while the process exits.
// clang-format off
constexpr std::string_view OPERATIONS[] = {
    // start-up
    "getCoreVersion", "canopenInit", "dispatcherInit", "switchMode", "init", "process",
    // CAN interfaces and connection
    "getCanDevices", "setCanDevice", "setCanDeviceParameters", "getCanDevice", "getConnectionParameter",
    "connect", "getConnectionStatus", "getConnectedNodeId",
    // configuration file
    "exportDCF", "importDCF",
    // NMT, emergency, power drive system
    "sendNMTCommand", "getErrorBehavior", "setErrorBehavior", "getPolarity", "setPolarity",
    // safe motion
    "getSafetyControlWordMapping", "setSafetyControlWordMapping", "getSafetyStatusWordMapping",
    "setSafetyStatusWordMapping", "getSTOParameters", "setSTOParameters", "getSMSParameters",
    "setSMSParameters", "getSDIParameters", "setSDIParameters", "getSLSParameters", "setSLSParameters",
    "getSLSaParameters", "setSLSaParameters", "getSBCParameters",
    // communication
    "getIdentity", "storeParameters", "restoreDefaultParameters", "getNetParameters", "setNetParameters",
    "getComParameters", "setComParameters", "getSDOServerParameters", "setSDOServerParameters",
    "getRPDOCommunication", "setRPDOCommunication", "getTPDOCommunication", "setTPDOCommunication",
    "getRPDOMapping", "setRPDOMapping", "getTPDOMapping", "setTPDOMapping",
    // manufacturer and velocity mode
    "getPIDProfile", "setPIDProfile", "getProductReference", "getSoftwareVersion", "getHardwareNumber",
    "getHardwareRevision", "getSupplyState", "setSupplyState", "getExternalBrakePresence",
    "setExternalBrakePresence", "getVelocityModeParameters", "setVelocityModeParameters",
    // SRDO
    "getSRDOCommunication", "setSRDOCommunication", "getSRDOMapping", "commitConfiguration",
    // typed object access
    "getValueString", "setValueString", "getValueInt64", "setValueInt64", "getValueInt32", "setValueInt32",
    "getValueInt16", "setValueInt16", "getValueInt8", "setValueInt8", "getValueUInt64", "setValueUInt64",
    "getValueUInt32", "setValueUInt32", "getValueUInt16", "setValueUInt16", "getValueUInt8", "setValueUInt8",
    "getValueFloat", "setValueFloat", "getValueDouble", "setValueDouble", "getValueBool", "setValueBool",
};
// clang-format on

template <class T>
bool parseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    // The whole text must be a number: "12x" stops early and fails, and a value too large for T
    // fails with result_out_of_range.
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc{} && result.ptr == end;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    // getline drops a trailing empty part: "a,b," gives two parts, while "a,,b" keeps the empty
    // middle one.
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// Setting names compare as the INI reader compares keys: without regard to case.
bool named(const std::string& key, const std::string& name) {
    // The four-iterator std::equal also requires equal lengths.
    return std::equal(key.begin(), key.end(), name.begin(), name.end(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

// name:bitrate:active|inactive:virtual|physical
bool parseInterface(const std::string& text, ICoreService::CanDeviceInformation& device) {
    // For example "can0:500000:active:virtual" gives an active virtual interface at 500000; the
    // words active, inactive, virtual and physical must match exactly.
    const auto fields = split(text, ':');
    if (fields.size() != 4 || fields[0].empty() || !parseNumber(fields[1], device.bitrate) ||
        (fields[2] != "active" && fields[2] != "inactive") ||
        (fields[3] != "virtual" && fields[3] != "physical")) {
        return false;
    }
    device.name = fields[0];
    device.active = fields[2] == "active";
    device.vcan = fields[3] == "virtual";
    return true;
}

bool parseInterfaces(const std::string& text, SimulationSettings& settings) {
    // An empty value means no interfaces and is accepted.
    if (text.empty()) {
        return true;
    }
    for (const auto& item : split(text, ',')) {
        ICoreService::CanDeviceInformation device;
        if (!parseInterface(item, device)) {
            return false;
        }
        // Appends to what is already there, so a second canInterfaces key adds to the list.
        settings.canInterfaces.push_back(device);
    }
    return true;
}

bool parseNodeId(const std::string& text, SimulationSettings& settings) {
    unsigned nodeId = 0;
    // CANopen node ids 1 to 127 are accepted; 0, 128 and text such as "-1" fail.
    if (!parseNumber(text, nodeId) || nodeId < 1 || nodeId > 127) {
        return false;
    }
    settings.driveNodeId = static_cast<std::uint8_t>(nodeId);
    return true;
}

// The reason why a setting is refused, empty when it is taken; the state directory is still relative.
std::string parseSetting(const std::string& key, const std::string& value, SimulationSettings& settings) {
    const std::string prefix = canopencore::InjectedFailures::PREFIX;
    bool valid = true;
    // The prefix is matched case-sensitively, as is the operation name after it, unlike the other
    // setting names.
    if (key.starts_with(prefix)) {
        if (!SimulationSettings::isOperation(key.substr(prefix.size()))) {
            return "Unknown simulation setting : " + key + " (no such operation)";
        }
        // add decides whether the value is valid for that operation.
        valid = settings.failures.add(key.substr(prefix.size()), value);
    } else if (named(key, "canInterfaces")) {
        valid = parseInterfaces(value, settings);
    } else if (named(key, "driveNodeId")) {
        valid = parseNodeId(value, settings);
    } else if (named(key, "stateDirectory")) {
        settings.stateDirectory = value;
    } else if (named(key, "bootSteps")) {
        valid = parseNumber(value, settings.bootSteps);
    } else {
        return "Unknown simulation setting : " + key;
    }
    // A key whose value fails its parser is refused with the key and value in the message.
    return valid ? std::string() : "Invalid simulation setting : " + key + "=" + value;
}

}  // namespace

bool SimulationSettings::isOperation(std::string_view name) {
    // A linear search over the fixed list.
    return std::find(std::begin(OPERATIONS), std::end(OPERATIONS), name) != std::end(OPERATIONS);
}

int SimulationSettings::load(const std::string& configFilePath, SimulationSettings& settings) {
    std::ifstream file(configFilePath);
    tools::INIParserClass ini;
    if (!file.is_open() || !ini.parse(file, true)) {
        return STATUS_FILE_ERROR;
    }
    std::error_code error;
    // The directory of the config file is the base for a relative state directory.
    const auto directory = std::filesystem::absolute(configFilePath, error).parent_path();
    if (error) {
        return STATUS_FILE_ERROR;
    }
    SimulationSettings parsed;
    // Default used when the file has no stateDirectory key.
    parsed.stateDirectory = "state";
    for (const auto& [key, value] : ini.getEntries(canopencore::InjectedFailures::SECTION)) {
        if (const std::string refused = parseSetting(key, value, parsed); !refused.empty()) {
            // Only the first refused setting is logged; later keys are not examined.
            canopencore::logRecord(0, canopencore::LOG_ERROR, __func__, __LINE__, refused);
            return STATUS_FILE_ERROR;
        }
    }
    // With the file at /x/sim.ini the default gives /x/state; an absolute stateDirectory is kept
    // as it is, by the rules of std::filesystem::path's operator/.
    parsed.stateDirectory = (directory / parsed.stateDirectory).string();
    // settings is replaced only here, after every key was taken.
    settings = std::move(parsed);
    return STATUS_OK;
}

}  // namespace qor::gxlcore
