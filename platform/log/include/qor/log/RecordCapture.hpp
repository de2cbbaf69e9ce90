#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace qor::log {

// One sent record as the log library received it; className is empty when the record has none.
struct CapturedRecord {
    int context;
    int level;
    std::string function;
    unsigned line;
    std::string className;
    std::string text;

    bool operator==(const CapturedRecord&) const = default;
};

// Test hook: while it exists, every sent record is also stored here, whatever the print level. Besides
// the C functions, the one thing the library exports.
class __attribute__((visibility("default"))) RecordCapture {
public:
    RecordCapture();
    ~RecordCapture();
    RecordCapture(const RecordCapture&) = delete;
    RecordCapture& operator=(const RecordCapture&) = delete;

    std::vector<CapturedRecord> records() const;

private:
    friend void captureRecord(const CapturedRecord& record);

    mutable std::mutex m_mutex;
    std::vector<CapturedRecord> m_records;
};

}  // namespace qor::log
