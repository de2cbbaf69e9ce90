/*
 * Implements Config::load for the service. It opens the INI file, reads the "default" section's
 * keys into the Config fields in order, and resolves a relative EDS path against the file's
 * directory. It then reads motor members through a HardwareHelper set up on the same file. The
 * first failure stops loading and returns LOAD_FAILED for the file and its keys, or the helper's
 * own status. LOAD_RECORD uses the contextId field as it stands at that moment.
 */
#include <filesystem>
#include <fstream>
#include <system_error>

#include "qor/gxlcore/Config.hpp"
#include "qor/tools/File.hpp"
#include "qor/tools/HardwareHelper.hpp"
#include "qor/tools/INIParser.hpp"
#include "server/CoreCall.hpp"
#include "server/LogLevel.hpp"
#include "server/LogRecord.hpp"

// The loader's records carry its function and class names, and the context read so far.
#define LOAD_RECORD(level, text) \
    qor::config_server::sendLogRecord(contextId, level, "load", __LINE__, "Config", text)

// The reader of drive_config.ini is the service's own; the core only holds the class.
namespace qor::gxlcore {

namespace {

using config_server::CORE_SUCCESS;
using config_server::LOG_ERROR;
using config_server::LOG_INFO;
using config_server::LOG_WARNING;

// Returned for a file that cannot be opened or parsed, and for any missing or mistyped key except
// canDevice.
constexpr int LOAD_FAILED = 5;  // the file or one of its keys
constexpr const char* kSection = "default";

// The directory of the configuration file, made absolute against the working directory as written.
std::string directoryOf(const std::string& path) {
    std::error_code error;
    // On failure current_path returns an empty path, so the path is then used as written.
    const std::filesystem::path absolute = std::filesystem::current_path(error) / path;
    // A working directory of /home/u and a path of "cfg/drive.ini" give "/home/u/cfg".
    return absolute.parent_path().string();
}

}  // namespace

int Config::load(const std::string& path) {
    using tools::INIParser;
    const std::string expanded = tools::File::expandTilde(path);

    std::ifstream stream(expanded);
    if (!stream.is_open()) {
        LOAD_RECORD(LOG_ERROR, "Can't open config file : " + expanded);
        return LOAD_FAILED;
    }
    LOAD_RECORD(LOG_INFO, "Parsing config file : " + expanded);
    // The parser is a shared instance, so each getter below reads the file parsed here.
    if (!INIParser::instance().parse(stream, true)) {
        LOAD_RECORD(LOG_ERROR, "Error during parsing of config file : " + expanded);
        return LOAD_FAILED;
    }
    // contextId is read first, so every later record carries the configured context.
    if (!INIParser::instance().getInteger("contextId", contextId, kSection)) {
        LOAD_RECORD(LOG_ERROR, "Invalid type for contextId");
        return LOAD_FAILED;
    }
    if (!INIParser::instance().getInteger("nodeId", nodeId, kSection)) {
        LOAD_RECORD(LOG_ERROR, "Invalid type for nodeId");
        return LOAD_FAILED;
    }
    if (!INIParser::instance().getInteger("coreNodeId", coreNodeId, kSection)) {
        LOAD_RECORD(LOG_ERROR, "Invalid type for coreNodeId");
        return LOAD_FAILED;
    }
    if (!INIParser::instance().getBoolean("coreNodeIsMaster", coreNodeIsMaster, kSection)) {
        LOAD_RECORD(LOG_ERROR, "Invalid type for coreNodeIsMaster");
        return LOAD_FAILED;
    }
    // The only key with a fallback: a missing or mistyped canDevice logs a warning and loading
    // continues with "can0".
    if (!INIParser::instance().getString("canDevice", canDevice, kSection)) {
        LOAD_RECORD(LOG_WARNING, "Invalid type for canDevice => can0 by default");
        canDevice = "can0";
    }
    // Unlike canDevice, a missing dbusNamespace fails the load, even though its record is at
    // warning level.
    if (!INIParser::instance().getString("dbusNamespace", dbusNamespace, kSection)) {
        LOAD_RECORD(LOG_WARNING, "Invalid type for dbusNamespace");
        return LOAD_FAILED;
    }
    if (!INIParser::instance().getString("HWConfigurationEntry", HWConfigurationEntry, kSection)) {
        LOAD_RECORD(LOG_ERROR, "Invalid type for HWConfigurationEntry");
        return LOAD_FAILED;
    }
    if (!INIParser::instance().getString("CANOpenEDSFile", CANOpenEDSFile, kSection)) {
        LOAD_RECORD(LOG_ERROR, "Invalid type for CANOpenEDSFile");
        return LOAD_FAILED;
    }
    // An empty path is left as is. One not starting with '/' is taken relative to the
    // configuration file, not the working directory: "drive.eds" beside /home/u/cfg/drive.ini
    // becomes "/home/u/cfg/drive.eds".
    if (!CANOpenEDSFile.empty() && CANOpenEDSFile.front() != '/') {
        CANOpenEDSFile = directoryOf(expanded) + "/" + CANOpenEDSFile;
    }

    // The helper reads the same expanded file, and each of its non-success statuses goes straight
    // back to the caller.
    tools::HardwareHelper hardware(static_cast<unsigned>(contextId));
    if (const int status = hardware.init(expanded); status != CORE_SUCCESS) {
        return status;
    }
    if (const int status = hardware.getHWConfigurationMember("nbStepRevolutionElec", nbStepRevolutionElec);
        status != CORE_SUCCESS) {
        return status;
    }
    if (const int status = hardware.getHWConfigurationMember("nbPolePair", nbPolePair);
        status != CORE_SUCCESS) {
        return status;
    }
    if (const int status = hardware.getHWConfigurationMember("reduction", reduction);
        status != CORE_SUCCESS) {
        return status;
    }
    if (const int status = hardware.getHWConfigurationMember("diameter", diameter); status != CORE_SUCCESS) {
        return status;
    }

    // Set last, so a load that fails at any step leaves the previous path in place.
    configFilePath = expanded;
    return CORE_SUCCESS;
}

}  // namespace qor::gxlcore
