#pragma once

#include <string>

namespace qor::tools {

class File {
public:
    // A leading "~" or "~/" becomes $HOME; any other path, or an unset HOME, is returned as it is.
    static std::string expandTilde(const std::string& path);
};

}  // namespace qor::tools
