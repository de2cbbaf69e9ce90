/*
 * Checks Timer, which runs a callback on another thread after start. Each call passes false while
 * the timer runs, and one final call passes true when it stops, either on its own for interval 0
 * or on destruction. waitMilliseconds decides the pause before the next call. CallLog records
 * calls from the timer thread under a mutex, so the test thread can wait for a number of them and
 * then compare the sequence.
 */
#include "qor/tools/Timer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qor::tools {
namespace {

// The calls a timer made, in order, with a way to wait for them.
class CallLog {
public:
    void add(const std::string& entry) {
        const std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
        // Notifying after each entry wakes waitFor so it rechecks the count.
        m_changed.notify_all();
    }
    void waitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        // The predicate guards against spurious wakeups and returns at once if enough entries are
        // already present.
        m_changed.wait(lock, [&] { return m_entries.size() >= count; });
    }
    std::vector<std::string> entries() {
        const std::lock_guard lock(m_mutex);
        // Returns a copy, so the caller can read it while the timer keeps adding.
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_entries;
};

TEST(TimerTest, WaitRule) {
    struct Case {
        std::int64_t interval;
        double elapsed;
        std::int64_t wait;
    };
    // The wait is the interval minus the elapsed time, rounded up: 30.7 of 100 leaves 70 and 99.9
    // leaves 1. Exactly 100 elapsed gives 0, and any time past the interval waits a full interval,
    // so 100.5 gives 100.
    const std::vector<Case> cases = {
        {100, 30.7, 70}, {100, 150.0, 100}, {100, 0.0, 100}, {100, 99.9, 1},
        {100, 100.0, 0}, {100, 100.5, 100}, {1, 0.4, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Timer::waitMilliseconds(c.interval, c.elapsed), c.wait) << c.interval << " " << c.elapsed;
    }
}

TEST(TimerTest, OneShotCallsFalseThenTrueAndStops) {
    CallLog log;
    {
        // With interval 0 the timer calls once with false, then once with true, and stops by
        // itself.
        Timer timer([&](bool stopping) { log.add(stopping ? "true" : "false"); }, 0);
        EXPECT_FALSE(timer.running());
        timer.start();
        log.waitFor(2);
        EXPECT_FALSE(timer.running());
    }
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"false", "true"}));
}

TEST(TimerTest, DestructionWaitsForTheRunningCallback) {
    CallLog log;
    // self lets the callback reach its own timer; it is set before start, so the callback never
    // sees null.
    Timer* self = nullptr;
    auto timer = std::make_unique<Timer>(
        [&](bool stopping) {
            if (stopping) {
                log.add("final");
                return;
            }
            log.add("entered");
            // The destructor clears the running flag before it waits; finish only once it has begun.
            while (self->running()) {
                std::this_thread::yield();
            }
            log.add("finished");
        },
        0);
    self = timer.get();
    timer->start();
    log.waitFor(1);
    timer.reset();
    log.add("destroyed");
    // Destruction does not return while the callback runs: finished comes after the destructor has
    // begun, the final true call follows, and only then does reset return.
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"entered", "finished", "final", "destroyed"}));
}

TEST(TimerTest, PeriodicTimerStopsOnDestructionWithOneFinalCall) {
    CallLog log;
    auto timer = std::make_unique<Timer>([&](bool stopping) { log.add(stopping ? "true" : "false"); }, 1);
    timer->start();
    // Waiting for three calls ensures the periodic timer has repeated before it is destroyed.
    log.waitFor(3);
    timer.reset();
    const auto entries = log.entries();
    EXPECT_EQ(entries.back(), "true");
    // There is exactly one true call, and it is the last, however many periodic calls came before.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "true"), 1);
}

}  // namespace
}  // namespace qor::tools
