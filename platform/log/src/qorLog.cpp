/*
 * Implements the C logging interface in-process. A buffer collects fields through a fixed begin,
 * header, fields, end sequence, and sending turns those fields back into a CapturedRecord. Each
 * sent record goes to every live capture and, when its level is at or below the maximum print
 * level, is written as one line to standard error. Logging stays disabled until qor_log_init.
 */
#include "qorLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "Capture.hpp"

struct qor_log_buffer {
    // Stages enforce call order: begin works from any stage and resets the fields; header only
    // follows begin; str, uint and end only follow header; send needs Ended.
    enum class Stage { Fresh, Begun, Headed, Ended };
    Stage stage = Stage::Fresh;
    std::vector<std::variant<std::string, unsigned>> fields;
};

namespace {

std::atomic<bool> g_enabled{false};
// levelName maps levels 1 (FATAL) to 6 (TRACE); the default of 4 prints INFO and more severe
// levels, but not DEBUG or TRACE.
std::atomic<int> g_maximumPrintLevel{4};
// Guards the app id and keeps each line whole on standard error.
std::mutex g_outputMutex;
std::string g_appId;

std::string levelName(int level) {
    static const char* const names[] = {"FATAL", "ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
    // Out-of-range levels print as a number, so level 9 prints as "L9".
    if (level >= 1 && level <= 6) {
        return names[level - 1];
    }
    return "L" + std::to_string(level);
}

std::string utcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // This keeps only the millisecond part: 1234 ms after the epoch gives 234 here, written as
    // ".234Z" after the seconds.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // The strftime part is 19 characters, which leaves room in 32 for the 5-character ".mmmZ" and
    // the terminator.
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
    return text;
}

// A record holds function, line, an optional class and the text, in that order.
bool readRecord(const qor_log_buffer& buffer, int context, int level, qor::log::CapturedRecord& record) {
    const auto& fields = buffer.fields;
    // Three fields mean there is no class name; four mean fields[2] is the class. The text is
    // always the last field, and any other layout is rejected.
    if (fields.size() < 3 || fields.size() > 4 || !std::holds_alternative<std::string>(fields[0]) ||
        !std::holds_alternative<unsigned>(fields[1])) {
        return false;
    }
    for (std::size_t i = 2; i < fields.size(); ++i) {
        if (!std::holds_alternative<std::string>(fields[i])) {
            return false;
        }
    }
    record = {context,
              level,
              std::get<std::string>(fields[0]),
              std::get<unsigned>(fields[1]),
              fields.size() == 4 ? std::get<std::string>(fields[2]) : std::string{},
              std::get<std::string>(fields.back())};
    return true;
}

void print(const qor::log::CapturedRecord& record) {
    const std::lock_guard lock(g_outputMutex);
    std::string line = utcNow() + " " + g_appId + " " + levelName(record.level) +
                       " ctx=" + std::to_string(record.context) + " " + record.function + ":" +
                       std::to_string(record.line) + " ";
    // The class name and its trailing space are left out when the name is empty, so both record
    // forms share one layout.
    if (!record.className.empty()) {
        line += record.className + " ";
    }
    line += record.text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

extern "C" {

void qor_log_set_context_thresholds(int, int, int) {}

int qor_log_init(const char* appId, const char*) {
    {
        const std::lock_guard lock(g_outputMutex);
        // A null app id becomes empty, which leaves two spaces between the time and the level in
        // each line.
        g_appId = appId == nullptr ? "" : appId;
    }
    g_enabled = true;
    return 1;
}

void qor_log_set_maximum_print_level(int level) {
    g_maximumPrintLevel = level;
}

int qor_log_is_enabled(void) {
    return g_enabled ? 1 : 0;
}

qor_log_buffer_t* qor_log_msg_get_new_buffer(void) {
    return new qor_log_buffer;
}

int qor_log_msg_encode_begin(qor_log_buffer_t* buffer) {
    if (buffer == nullptr) {
        return 0;
    }
    buffer->fields.clear();
    buffer->stage = qor_log_buffer::Stage::Begun;
    return 1;
}

// The context and level given here are not stored; qor_log_send_msg uses the ones passed to it.
int qor_log_msg_encode_header(qor_log_buffer_t* buffer, int, int) {
    if (buffer == nullptr || buffer->stage != qor_log_buffer::Stage::Begun) {
        return 0;
    }
    buffer->stage = qor_log_buffer::Stage::Headed;
    return 1;
}

int qor_log_msg_encode_str(qor_log_buffer_t* buffer, const char* text) {
    if (buffer == nullptr || text == nullptr || buffer->stage != qor_log_buffer::Stage::Headed) {
        return 0;
    }
    buffer->fields.emplace_back(std::string(text));
    return 1;
}

int qor_log_msg_encode_uint(qor_log_buffer_t* buffer, unsigned int value) {
    if (buffer == nullptr || buffer->stage != qor_log_buffer::Stage::Headed) {
        return 0;
    }
    buffer->fields.emplace_back(value);
    return 1;
}

int qor_log_msg_encode_end(qor_log_buffer_t* buffer) {
    if (buffer == nullptr || buffer->stage != qor_log_buffer::Stage::Headed) {
        return 0;
    }
    buffer->stage = qor_log_buffer::Stage::Ended;
    return 1;
}

int qor_log_send_msg(int context, int level, qor_log_buffer_t* buffer) {
    qor::log::CapturedRecord record;
    // A record that fails the stage or field checks is neither captured nor printed, and the call
    // returns 0.
    if (buffer == nullptr || buffer->stage != qor_log_buffer::Stage::Ended ||
        !readRecord(*buffer, context, level, record)) {
        return 0;
    }
    // Capturing happens before the print-level test, so captures see records at every level.
    qor::log::captureRecord(record);
    if (level <= g_maximumPrintLevel) {
        print(record);
    }
    return 1;
}

void qor_log_msg_free_buffer(qor_log_buffer_t* buffer) {
    delete buffer;
}

}  // extern "C"
