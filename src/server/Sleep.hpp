#pragma once

#include <chrono>
#include <functional>

namespace qor::config_server {

// Every wait of the service goes through here, so tests can run the waits at full speed.
void sleepFor(std::chrono::milliseconds duration);

// Replaces the sleeping function (tests only); an empty function restores the real sleep.
void setSleepFunction(std::function<void(std::chrono::milliseconds)> function);

}  // namespace qor::config_server
