#pragma once

#include <filesystem>
#include <string>

namespace qor::config_server::test {

// Sets key=value in a section of an INI file: replaces the key's first line in that section, else adds
// the line after the section's last entry, else appends the section. Other lines stay as they are.
void setIniValue(const std::filesystem::path& file, const std::string& section, const std::string& key,
                 const std::string& value);

}  // namespace qor::config_server::test
