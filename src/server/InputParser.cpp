/*
 * Keeps every argument after the program name as a token and answers option lookups by exact
 * comparison.
 */
#include "server/InputParser.hpp"

#include <algorithm>

namespace qor::config_server {

InputParser::InputParser(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        m_tokens.emplace_back(argv[i]);
    }
}

std::string InputParser::getCmdOption(const std::string& option) const {
    auto it = std::find(m_tokens.begin(), m_tokens.end(), option);
    // The pre-increment steps to the value, so "--port 8080" gives "8080", while "--port" as the
    // last token gives empty text.
    if (it != m_tokens.end() && ++it != m_tokens.end()) {
        return *it;
    }
    return {};
}

bool InputParser::cmdOptionExists(const std::string& option) const {
    return std::find(m_tokens.begin(), m_tokens.end(), option) != m_tokens.end();
}

}  // namespace qor::config_server
