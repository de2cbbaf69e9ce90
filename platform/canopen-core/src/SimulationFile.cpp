/*
 * Locates drive_config.ini, first beside the running program and then at the installed path, and
 * reads the injected failures listed in such a file.
 */
#include "qor/canopencore/SimulationFile.hpp"

#include <errno.h>

#include <filesystem>
#include <fstream>

#include "qor/tools/INIParser.hpp"

namespace qor::canopencore {

namespace {

constexpr const char* CONFIGURATION_FILE = "drive_config.ini";
constexpr const char* INSTALLED_CONFIGURATION = "/opt/qor/usr/etc/qor-gxl-core/drive_config.ini";

}  // namespace

std::string findDriveConfiguration() {
    // Argument 0 of the program, made absolute against the working directory as written.
    std::string invocation = program_invocation_name;
    if (invocation.empty() || invocation.front() != '/') {
        std::error_code error;
        // A relative invocation such as bin/app started in /work gives /work/bin/app, so the file
        // is looked for as /work/bin/drive_config.ini. A failed current_path leaves just a leading
        // slash.
        invocation = std::filesystem::current_path(error).string() + "/" + invocation;
    }
    const std::string beside = invocation.substr(0, invocation.rfind('/')) + "/" + CONFIGURATION_FILE;
    for (const std::string& path : {beside, std::string(INSTALLED_CONFIGURATION)}) {
        if (std::ifstream(path).is_open()) {
            return path;
        }
    }
    return {};
}

InjectedFailures injectedFailuresIn(const std::string& path) {
    std::ifstream file(path);
    tools::INIParserClass ini;
    if (!file.is_open() || !ini.parse(file, true)) {
        return {};
    }
    InjectedFailures failures;
    const std::string prefix = InjectedFailures::PREFIX;
    for (const auto& [key, value] : ini.getEntries(InjectedFailures::SECTION)) {
        // Keys without the prefix are ignored. A single key that add rejects, like an unreadable
        // or unparsable file, yields no injected failures at all.
        if (key.starts_with(prefix) && !failures.add(key.substr(prefix.size()), value)) {
            return {};
        }
    }
    return failures;
}

}  // namespace qor::canopencore
