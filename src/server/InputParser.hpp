#pragma once

#include <string>
#include <vector>

namespace qor::config_server {

// The command-line arguments after the program name.
class InputParser {
public:
    InputParser(int argc, const char* const* argv);

    // The token that follows the first token equal to option; empty when there is none.
    std::string getCmdOption(const std::string& option) const;
    bool cmdOptionExists(const std::string& option) const;

private:
    std::vector<std::string> m_tokens;
};

}  // namespace qor::config_server
