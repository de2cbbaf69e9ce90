#include "qor/gxlcore/SimulationSettings.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qor/gxlcore/Status.hpp"
#include "qor/tools/INIParser.hpp"

namespace qor::gxlcore {

namespace {

constexpr const char* SECTION = "simulation";
constexpr const char* FAILURE_PREFIX = "fail.";

template <class T>
bool parseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc{} && result.ptr == end;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// name:bitrate:active|inactive:virtual|physical
bool parseInterface(const std::string& text, ICoreService::CanDeviceInformation& device) {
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

// <status> or <status>@<n>
bool parseFailure(const std::string& text, int& status, std::uint64_t& fromCall) {
    const auto at = text.find('@');
    fromCall = 1;
    if (at != std::string::npos && (!parseNumber(text.substr(at + 1), fromCall) || fromCall == 0)) {
        return false;
    }
    return parseNumber(text.substr(0, at), status);
}

bool parseSettings(const tools::INIParserClass& ini, const std::filesystem::path& directory,
                   SimulationSettings& settings) {
    std::string text;
    if (ini.getString("canInterfaces", text, SECTION) && !text.empty()) {
        for (const auto& item : split(text, ',')) {
            ICoreService::CanDeviceInformation device;
            if (!parseInterface(item, device)) {
                return false;
            }
            settings.canInterfaces.push_back(device);
        }
    }
    if (ini.getString("driveNodeId", text, SECTION)) {
        unsigned nodeId = 0;
        if (!parseNumber(text, nodeId) || nodeId < 1 || nodeId > 127) {
            return false;
        }
        settings.driveNodeId = static_cast<std::uint8_t>(nodeId);
    }
    std::string stateDirectory = "state";
    ini.getString("stateDirectory", stateDirectory, SECTION);
    settings.stateDirectory = (directory / stateDirectory).string();
    if (ini.getString("bootSteps", text, SECTION) && !parseNumber(text, settings.bootSteps)) {
        return false;
    }
    for (const auto& [key, value] : ini.getEntries(SECTION)) {
        if (key.rfind(FAILURE_PREFIX, 0) != 0) {
            continue;
        }
        int status = 0;
        std::uint64_t fromCall = 1;
        if (!parseFailure(value, status, fromCall)) {
            return false;
        }
        settings.failures.add(key.substr(std::string(FAILURE_PREFIX).size()), status, fromCall);
    }
    return true;
}

}  // namespace

int SimulationSettings::load(const std::string& configFilePath, SimulationSettings& settings) {
    std::ifstream file(configFilePath);
    tools::INIParserClass ini;
    if (!file.is_open() || !ini.parse(file, true)) {
        return STATUS_FILE_ERROR;
    }
    SimulationSettings parsed;
    std::error_code error;
    const auto directory = std::filesystem::absolute(configFilePath, error).parent_path();
    if (error || !parseSettings(ini, directory, parsed)) {
        return STATUS_FILE_ERROR;
    }
    settings = std::move(parsed);
    return STATUS_OK;
}

}  // namespace qor::gxlcore
