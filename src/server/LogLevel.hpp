#pragma once

namespace qor::config_server {

// Levels of the service's log records.
enum LogLevel : int {
    LOG_ERROR = 2,
    LOG_WARNING = 3,
    LOG_INFO = 4,
};

}  // namespace qor::config_server
