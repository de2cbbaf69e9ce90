/*
 * Test helpers that turn the service's Base64 file text to and from plain strings with
 * DevicesHandler's own codec. They also find, read or replace the ParameterValue line of one named
 * section of a DCF text.
 */
#include "e2e/DcfText.hpp"

#include "devices/DevicesHandler.hpp"

namespace qor::config_server::test {

std::string decoded(const std::string& base64) {
    const auto bytes = DevicesHandler::decodeBufferFromBase64(base64);
    return {bytes.begin(), bytes.end()};
}

std::string encoded(const std::string& text) {
    return DevicesHandler::encodeBufferToBase64({text.begin(), text.end()});
}

std::pair<std::size_t, std::size_t> parameterValueAt(const std::string& dcf, const std::string& section) {
    const std::string key = "ParameterValue=";
    const auto begin = dcf.find("[" + section + "]\n");
    const auto end = dcf.find("\n\n", begin);
    const auto at = dcf.find("\n" + key, begin);
    // The value line must come before the section's first blank line. When the last section has no
    // blank line after it, end is npos and the check still passes.
    if (begin == std::string::npos || at == std::string::npos || at > end) {
        return {std::string::npos, 0};
    }
    const auto value = at + 1 + key.size();
    // If the value has no newline after it, the length is very large, and substr and replace cut
    // it at the text's end.
    return {value, dcf.find('\n', value) - value};
}

std::string parameterValue(const std::string& dcf, const std::string& section) {
    const auto [at, length] = parameterValueAt(dcf, section);
    return at == std::string::npos ? "" : dcf.substr(at, length);
}

std::string withParameterValue(std::string dcf, const std::string& section, const std::string& value) {
    const auto [at, length] = parameterValueAt(dcf, section);
    return at == std::string::npos ? dcf : dcf.replace(at, length, value);
}

}  // namespace qor::config_server::test
