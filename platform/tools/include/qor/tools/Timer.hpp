#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <thread>

namespace qor::tools {

// Runs a callback on a thread of its own: with false at each period, with true once when it stops.
// An interval of 0 makes it one-shot.
class Timer {
public:
    Timer(const std::function<void(bool)>& callback, std::int64_t interval)
        : m_callback(callback), m_interval(interval), m_running(false) {}

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Waits for the current callback, the current wait and the final call.
    ~Timer() {
        m_running = false;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    void start() {
        if (m_running) {
            return;
        }
        // A one-shot thread that has ended must be joined before the next one replaces it.
        if (m_thread.joinable()) {
            m_thread.join();
        }
        m_running = true;
        m_thread = std::thread([this] { loop(); });
    }

    bool running() const { return m_running; }

    // The pause after a period whose callback took `elapsed` ms: an overrun is followed by a full period.
    static std::int64_t waitMilliseconds(std::int64_t interval, double elapsed) {
        if (elapsed > static_cast<double>(interval)) {
            return interval;
        }
        return interval - static_cast<std::int64_t>(elapsed);
    }

private:
    void loop() {
        while (m_running) {
            const auto begin = std::chrono::steady_clock::now();
            if (m_callback) {
                m_callback(false);
            }
            if (m_interval == 0) {
                m_running = false;
                break;
            }
            const std::chrono::duration<double, std::milli> elapsed =
                std::chrono::steady_clock::now() - begin;
            const std::int64_t wait = waitMilliseconds(m_interval, elapsed.count());
            if (wait >= 1) {
                sleepMilliseconds(wait);
            }
        }
        if (m_callback) {
            m_callback(true);
        }
    }

    // A sleep interrupted by a signal goes on for the time that remains.
    static void sleepMilliseconds(std::int64_t milliseconds) {
        timespec remaining{static_cast<std::time_t>(milliseconds / 1000),
                           static_cast<long>(milliseconds % 1000) * 1000000L};
        while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
        }
    }

    std::function<void(bool)> m_callback;
    std::int64_t m_interval;  // milliseconds
    std::thread m_thread;
    std::atomic<bool> m_running;
};

}  // namespace qor::tools
