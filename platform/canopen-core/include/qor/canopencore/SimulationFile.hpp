#pragma once

#include <string>

#include "qor/canopencore/InjectedFailures.hpp"

namespace qor::canopencore {

// The stand-ins read their simulation settings from drive_config.ini. The stack's init and the core's
// version read come before anyone hands them the configuration, so they look for it as the application
// does: beside the program's invocation path, else at the installed path. Empty when neither opens.
std::string findDriveConfiguration();

// The failures that the simulation section of that file injects; none when the file cannot be read or a
// failure setting is malformed (the dispatcher's init refuses such a file).
InjectedFailures injectedFailuresIn(const std::string& path);

}  // namespace qor::canopencore
