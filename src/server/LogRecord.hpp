#pragma once

#include <string>

namespace qor::config_server {

// Builds one record through the log library's C functions and sends it; nothing is built while the
// library is not enabled, and a record that fails to encode is dropped.
void sendLogRecord(int context, int level, const char* function, unsigned line, const std::string& text);
void sendLogRecord(int context, int level, const char* function, unsigned line, const char* className,
                   const std::string& text);

}  // namespace qor::config_server
