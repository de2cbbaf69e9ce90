/*
 * Loads the core configuration from an INI file. The path first goes through File::expandTilde,
 * then the shared INI parser reads the keys of section default into the Config fields. A relative
 * EDS path is resolved against the file's directory, and four motor and transmission values are
 * read through the hardware helper. Each INI failure logs a record and returns STATUS_FILE_ERROR,
 * except a missing canDevice. Hardware helper failures return their own status without logging
 * here. Fields are assigned as they are read, so a failure partway through leaves the earlier
 * fields changed.
 */
#include "qor/gxlcore/Config.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "qor/gxlcore/Status.hpp"
#include "qor/log/Record.hpp"
#include "qor/tools/File.hpp"
#include "qor/tools/HardwareHelper.hpp"
#include "qor/tools/INIParser.hpp"

namespace qor::gxlcore {

namespace {

// Levels passed as the second argument of log::sendRecord.
constexpr int kError = 2;
constexpr int kWarning = 3;
constexpr int kInformation = 4;
// Every key of this file is read from this one section.
constexpr const char* kSection = "default";

// The directory of the configuration file, made absolute against the working directory as written.
std::string directoryOf(const std::string& path) {
    // The error_code overload keeps current_path from throwing. On failure it yields an empty
    // path, and the parent of path as written is returned.
    std::error_code error;
    // An absolute path replaces the left operand of operator/, so it is kept as is. For example,
    // cfg/drive.ini under working directory /work gives /work/cfg.
    const std::filesystem::path absolute = std::filesystem::current_path(error) / path;
    return absolute.parent_path().string();
}

}  // namespace

int Config::load(const std::string& path) {
    using tools::INIParser;
    const std::string expanded = tools::File::expandTilde(path);

    std::ifstream stream(expanded);
    if (!stream.is_open()) {
        log::sendRecord(contextId, kError, "load", __LINE__, "Config",
                        "Can't open config file : " + expanded);
        return STATUS_FILE_ERROR;
    }
    log::sendRecord(contextId, kInformation, "load", __LINE__, "Config", "Parsing config file : " + expanded);
    if (!INIParser::instance().parse(stream, true)) {
        log::sendRecord(contextId, kError, "load", __LINE__, "Config",
                        "Error during parsing of config file : " + expanded);
        return STATUS_FILE_ERROR;
    }
    // Records logged before this point carry the contextId that the object held on entry.
    if (!INIParser::instance().getInteger("contextId", contextId, kSection)) {
        log::sendRecord(contextId, kError, "load", __LINE__, "Config", "Invalid type for contextId");
        return STATUS_FILE_ERROR;
    }
    if (!INIParser::instance().getInteger("nodeId", nodeId, kSection)) {
        log::sendRecord(contextId, kError, "load", __LINE__, "Config", "Invalid type for nodeId");
        return STATUS_FILE_ERROR;
    }
    if (!INIParser::instance().getInteger("coreNodeId", coreNodeId, kSection)) {
        log::sendRecord(contextId, kError, "load", __LINE__, "Config", "Invalid type for coreNodeId");
        return STATUS_FILE_ERROR;
    }
    if (!INIParser::instance().getBoolean("coreNodeIsMaster", coreNodeIsMaster, kSection)) {
        log::sendRecord(contextId, kError, "load", __LINE__, "Config", "Invalid type for coreNodeIsMaster");
        return STATUS_FILE_ERROR;
    }
    // canDevice is the only optional key: a failure is a warning and can0 is used.
    if (!INIParser::instance().getString("canDevice", canDevice, kSection)) {
        log::sendRecord(contextId, kWarning, "load", __LINE__, "Config",
                        "Invalid type for canDevice => can0 by default");
        canDevice = "can0";
    }
    // Logged at warning level, yet it still fails the load.
    if (!INIParser::instance().getString("dbusNamespace", dbusNamespace, kSection)) {
        log::sendRecord(contextId, kWarning, "load", __LINE__, "Config", "Invalid type for dbusNamespace");
        return STATUS_FILE_ERROR;
    }
    if (!INIParser::instance().getString("HWConfigurationEntry", HWConfigurationEntry, kSection)) {
        log::sendRecord(contextId, kError, "load", __LINE__, "Config",
                        "Invalid type for HWConfigurationEntry");
        return STATUS_FILE_ERROR;
    }
    if (!INIParser::instance().getString("CANOpenEDSFile", CANOpenEDSFile, kSection)) {
        log::sendRecord(contextId, kError, "load", __LINE__, "Config", "Invalid type for CANOpenEDSFile");
        return STATUS_FILE_ERROR;
    }
    // For example, drive.eds with the config /work/cfg/drive.ini becomes /work/cfg/drive.eds. An
    // empty value stays empty, and an absolute one is kept.
    if (!CANOpenEDSFile.empty() && CANOpenEDSFile.front() != '/') {
        CANOpenEDSFile = directoryOf(expanded) + "/" + CANOpenEDSFile;
    }

    // The helper is initialised from the same expanded file, with contextId converted to unsigned.
    tools::HardwareHelper hardware(static_cast<unsigned>(contextId));
    if (const int status = hardware.init(expanded); status != STATUS_OK) {
        return status;
    }
    if (const int status = hardware.getHWConfigurationMember("nbStepRevolutionElec", nbStepRevolutionElec);
        status != STATUS_OK) {
        return status;
    }
    if (const int status = hardware.getHWConfigurationMember("nbPolePair", nbPolePair); status != STATUS_OK) {
        return status;
    }
    if (const int status = hardware.getHWConfigurationMember("reduction", reduction); status != STATUS_OK) {
        return status;
    }
    if (const int status = hardware.getHWConfigurationMember("diameter", diameter); status != STATUS_OK) {
        return status;
    }

    // Set only when every step has succeeded.
    configFilePath = expanded;
    return STATUS_OK;
}

}  // namespace qor::gxlcore
