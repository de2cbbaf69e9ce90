#pragma once

#include <string>

namespace qor::config_server::test {

// The document with the value of every "timestamp" key that has the shape of a UTC time
// ("2026-12-15T08:00:00.000Z") replaced, the one part of a record that a test cannot know. A value of
// another shape is kept, so a comparison with the expected document shows it.
std::string maskedTimestamps(const std::string& document, const std::string& replacement);

}  // namespace qor::config_server::test
