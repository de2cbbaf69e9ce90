#pragma once

#include "qor/log/RecordCapture.hpp"

namespace qor::log {

// Hands a sent record to every live RecordCapture.
void captureRecord(const CapturedRecord& record);

}  // namespace qor::log
