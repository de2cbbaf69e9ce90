/*
 * Replaces a leading "~" or "~/" with HOME; other paths, "~name" forms or an unset HOME return
 * unchanged.
 */
#include "qor/tools/File.hpp"

#include <cstdlib>

namespace qor::tools {

std::string File::expandTilde(const std::string& path) {
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) {
        return path;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr) {
        return path;
    }
    return home + path.substr(1);
}

}  // namespace qor::tools
