#include "devices/DevicesHandler.hpp"

namespace qor::config_server {

DevicesHandler::DevicesHandler(qor::gxlcore::IService& service, std::mutex& driveMutex)
    : Handler(service, driveMutex) {}

}  // namespace qor::config_server
