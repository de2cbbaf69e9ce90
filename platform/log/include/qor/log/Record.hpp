#pragma once

#include <string>

namespace qor::log {

// Builds and sends one record through the log library; a record that fails to encode is dropped.
void sendRecord(int context, int level, const char* function, unsigned line, const std::string& text);
void sendRecord(int context, int level, const char* function, unsigned line, const char* className,
                const std::string& text);

}  // namespace qor::log
