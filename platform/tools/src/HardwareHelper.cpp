/*
 * Loads an INI file, takes the section named by HWConfigurationEntry in its "default" section, and
 * reads integer or double members from there. init must succeed first: it clears m_section at the
 * start, so after a failed init every lookup returns STATUS_NO_SUCH_MEMBER. findMember is the
 * shared presence check that both getters run before converting.
 */
#include "qor/tools/HardwareHelper.hpp"

#include <charconv>
#include <fstream>

namespace qor::tools {

HardwareHelper::HardwareHelper(unsigned) {}

int HardwareHelper::init(const std::string& configFilePath) {
    m_section.clear();
    std::ifstream stream(configFilePath);
    if (!stream.is_open() || !m_parser.parse(stream, true)) {
        return STATUS_FILE_ERROR;
    }
    std::string section;
    // Fails too when the named section is absent, so m_section only ever names an existing
    // section.
    if (!m_parser.getString("HWConfigurationEntry", section, "default") || !m_parser.hasSection(section)) {
        return STATUS_NO_SUCH_MEMBER;
    }
    m_section = section;
    return STATUS_OK;
}

int HardwareHelper::findMember(const std::string& name, std::string& text) const {
    if (m_section.empty() || !m_parser.getString(name, text, m_section)) {
        return STATUS_NO_SUCH_MEMBER;
    }
    return STATUS_OK;
}

int HardwareHelper::getHWConfigurationMember(const std::string& name, int& value) {
    std::string text;
    const int found = findMember(name, text);
    if (found != STATUS_OK) {
        return found;
    }
    return m_parser.getInteger(name, value, m_section) ? STATUS_OK : STATUS_TYPE_MISMATCH;
}

int HardwareHelper::getHWConfigurationMember(const std::string& name, double& value) {
    std::string text;
    const int found = findMember(name, text);
    if (found != STATUS_OK) {
        return found;
    }
    // from_chars reads the C notation whatever the process locale.
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    // An empty value or trailing text fails: "1.5" parses whole, while "1.5x" stops at x and is
    // refused.
    if (text.empty() || error != std::errc{} || stop != end) {
        return STATUS_TYPE_MISMATCH;
    }
    value = parsed;
    return STATUS_OK;
}

}  // namespace qor::tools
