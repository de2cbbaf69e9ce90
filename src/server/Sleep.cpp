/*
 * Routes every wait through a replaceable function and falls back to std::this_thread::sleep_for
 * when none is set.
 */
#include "server/Sleep.hpp"

#include <thread>
#include <utility>

namespace qor::config_server {

namespace {

std::function<void(std::chrono::milliseconds)>& sleepFunction() {
    // A function-local static is built on first use, so it exists even for calls made during
    // static initialisation.
    static std::function<void(std::chrono::milliseconds)> function;
    return function;
}

}  // namespace

void sleepFor(std::chrono::milliseconds duration) {
    if (sleepFunction()) {
        sleepFunction()(duration);
    } else {
        // Resumes after a signal for the time that remains.
        std::this_thread::sleep_for(duration);
    }
}

void setSleepFunction(std::function<void(std::chrono::milliseconds)> function) {
    sleepFunction() = std::move(function);
}

}  // namespace qor::config_server
