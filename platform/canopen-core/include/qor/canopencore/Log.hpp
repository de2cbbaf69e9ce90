#pragma once

#include <string>

namespace qor::canopencore {

inline constexpr int LOG_ERROR = 2;
inline constexpr int LOG_INFO = 4;

// One record of the stand-ins through the log library's C functions; dropped when the library is not
// enabled or the record does not encode.
void logRecord(int context, int level, const char* function, unsigned line, const std::string& text);

}  // namespace qor::canopencore
