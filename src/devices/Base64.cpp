#include "devices/DevicesHandler.hpp"

// Not built yet.
namespace qor::config_server {

std::string DevicesHandler::encodeBufferToBase64(const std::vector<std::uint8_t>&) {
    return {};
}

std::vector<std::uint8_t> DevicesHandler::decodeBufferFromBase64(const std::string&) {
    return {};
}

}  // namespace qor::config_server
