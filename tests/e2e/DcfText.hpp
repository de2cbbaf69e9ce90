#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace qor::config_server::test {

// The text of a configuration file as the export and import events carry it, in Base64.
std::string decoded(const std::string& base64);
std::string encoded(const std::string& text);

// Where the ParameterValue text of a section of the DCF begins, and its length; npos when there is none.
std::pair<std::size_t, std::size_t> parameterValueAt(const std::string& dcf, const std::string& section);
// That text; empty when there is none.
std::string parameterValue(const std::string& dcf, const std::string& section);
// The DCF with that text replaced; unchanged when there is none.
std::string withParameterValue(std::string dcf, const std::string& section, const std::string& value);

}  // namespace qor::config_server::test
