/*
 * Each RecordCapture registers itself in a global list for its lifetime, and captureRecord appends
 * a copy of every sent record to each registered capture. The global mutex is always taken before
 * a capture's own mutex. records() takes only the capture's mutex and returns a copy.
 */
#include "qor/log/RecordCapture.hpp"

#include <algorithm>

#include "Capture.hpp"

namespace qor::log {

namespace {

std::mutex g_capturesMutex;
std::vector<RecordCapture*> g_captures;

}  // namespace

RecordCapture::RecordCapture() {
    const std::lock_guard lock(g_capturesMutex);
    g_captures.push_back(this);
}

RecordCapture::~RecordCapture() {
    const std::lock_guard lock(g_capturesMutex);
    g_captures.erase(std::find(g_captures.begin(), g_captures.end(), this));
}

std::vector<CapturedRecord> RecordCapture::records() const {
    const std::lock_guard lock(m_mutex);
    return m_records;
}

void captureRecord(const CapturedRecord& record) {
    const std::lock_guard lock(g_capturesMutex);
    for (RecordCapture* capture : g_captures) {
        const std::lock_guard recordsLock(capture->m_mutex);
        capture->m_records.push_back(record);
    }
}

}  // namespace qor::log
