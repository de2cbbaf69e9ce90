/*
 * Checks sendLogRecord through a RecordCapture. Records are dropped until qor_log_init has run;
 * after that, each call yields one record holding its two numbers, its function, line, class and
 * text.
 */
#include "server/LogRecord.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "qor/log/RecordCapture.hpp"
#include "qorLog.h"

namespace qor::config_server {
namespace {

TEST(LogRecordTest, NothingIsSentBeforeInit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, where init has not run
    // The block runs in a child process and exits with 0 only if the capture saw no record.
    EXPECT_EXIT(
        {
            const log::RecordCapture capture;
            sendLogRecord(0, 2, "load", 1, "Config", "dropped");
            std::exit(capture.records().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(LogRecordTest, SendsFunctionLineOptionalClassAndText) {
    // Initialising logging here is what lets the records below reach the capture.
    qor_log_init("ZERU", "test");
    const log::RecordCapture capture;
    // This form takes no class, so its record is expected with an empty class.
    sendLogRecord(7, 3, "operator()", 120, "GXLService : Controller::connect() return error code : -2");
    sendLogRecord(12, 2, "load", 88, "Config", "Invalid type for nodeId");
    const std::vector<log::CapturedRecord> expected = {
        {7, 3, "operator()", 120, "", "GXLService : Controller::connect() return error code : -2"},
        {12, 2, "load", 88, "Config", "Invalid type for nodeId"},
    };
    EXPECT_EQ(capture.records(), expected);
}

}  // namespace
}  // namespace qor::config_server
