#pragma once

#include <string>

#include "qor/tools/INIParser.hpp"

namespace qor::tools {

// The drive's hardware description: the section of the configuration file that the key
// "HWConfigurationEntry" of section "default" names.
class HardwareHelper {
public:
    // The drive core's status codes, repeated here since the core builds on this library.
    enum Status : int {
        STATUS_OK = 1,
        STATUS_NO_SUCH_MEMBER = 3,  // no HWConfigurationEntry, no section of that name, or no such member
        STATUS_TYPE_MISMATCH = 4,   // the member's value does not convert to the requested type
        STATUS_FILE_ERROR = 5,      // the configuration file cannot be opened, read or parsed
    };

    // The stand-in writes no records, so the context id is not kept.
    explicit HardwareHelper(unsigned contextId);

    int init(const std::string& configFilePath);
    int getHWConfigurationMember(const std::string& name, int& value);
    int getHWConfigurationMember(const std::string& name, double& value);

private:
    int findMember(const std::string& name, std::string& text) const;

    INIParserClass m_parser;
    std::string m_section;  // empty until init has found the description
};

}  // namespace qor::tools
