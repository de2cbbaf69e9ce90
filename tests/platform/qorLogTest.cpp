/*
 * Tests the C logging API end to end by capturing standard error. After qor_log_init, a record is
 * built in a fixed order (begin, header with context and level, function name, line number, an
 * optional class name, text, end) and then passed to qor_log_send_msg. The result is one line
 * holding a UTC timestamp, the tag given to init, the level name, the context, function:line, the
 * class name if present and the text. Records above the maximum print level print nothing, and any
 * step taken out of order returns 0.
 */
#include "qorLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

class QorLogTest : public testing::Test {
protected:
    // Every expected line below starts with the "ZERU" tag set here, after the timestamp.
    void SetUp() override { qor_log_init("ZERU", "QOR GXL Service for Linux"); }
    // The maximum print level is process-wide, and some tests raise or lower it; 4 is the limit
    // the default shows in PrintsOnlyUpToTheMaximumLevel, so the next test starts from it.
    void TearDown() override { qor_log_set_maximum_print_level(4); }

    // What one hand-built record writes on standard error; className may be null.
    static std::string printed(int context, int level, const char* className, const char* text) {
        qor_log_buffer_t* buffer = qor_log_msg_get_new_buffer();
        // Capture has to start before the send and be read back by GetCapturedStderr before
        // returning, or the printed line is lost or leaks into the next capture.
        testing::internal::CaptureStderr();
        EXPECT_EQ(qor_log_msg_encode_begin(buffer), 1);
        EXPECT_EQ(qor_log_msg_encode_header(buffer, context, level), 1);
        EXPECT_EQ(qor_log_msg_encode_str(buffer, "load"), 1);
        EXPECT_EQ(qor_log_msg_encode_uint(buffer, 42), 1);
        if (className != nullptr) {
            EXPECT_EQ(qor_log_msg_encode_str(buffer, className), 1);
        }
        EXPECT_EQ(qor_log_msg_encode_str(buffer, text), 1);
        EXPECT_EQ(qor_log_msg_encode_end(buffer), 1);
        EXPECT_EQ(qor_log_send_msg(context, level, buffer), 1);
        qor_log_msg_free_buffer(buffer);
        return testing::internal::GetCapturedStderr();
    }
};

// A four-digit year, then month, day, hours, minutes and seconds, three digits of milliseconds and
// a literal Z, so the UTC time can be matched without knowing it.
const std::string kTime = R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)";

TEST_F(QorLogTest, InitEnablesRecords) {
    EXPECT_EQ(qor_log_is_enabled(), 1);
}

TEST_F(QorLogTest, WritesOneLinePerRecord) {
    EXPECT_TRUE(
        std::regex_match(printed(12, 3, "Config", "Invalid type for canDevice => can0 by default"),
                         std::regex(kTime + " ZERU WARN ctx=12 load:42 Config Invalid type for canDevice "
                                            "=> can0 by default\n")));
    // With no class name the text follows "load:42" after a single space, with no empty field in
    // between.
    EXPECT_TRUE(std::regex_match(printed(0, 4, nullptr, "Controller is ready!"),
                                 std::regex(kTime + " ZERU INFO ctx=0 load:42 Controller is ready!\n")));
}

TEST_F(QorLogTest, NamesEachLevel) {
    // Raising the limit to 100 lets every level in the table print, including 6, 7 and the unnamed
    // ones.
    qor_log_set_maximum_print_level(100);
    // Only levels 1 to 6 have names; any other value, including 0 and negatives, prints as "L"
    // followed by the number, such as "L-2".
    const std::vector<std::pair<int, std::string>> cases = {{1, "FATAL"}, {2, "ERROR"}, {3, "WARN"},
                                                            {4, "INFO"},  {5, "DEBUG"}, {6, "TRACE"},
                                                            {7, "L7"},    {0, "L0"},    {-2, "L-2"}};
    for (const auto& [level, name] : cases) {
        EXPECT_TRUE(std::regex_match(printed(5, level, nullptr, "x"),
                                     std::regex(kTime + " ZERU " + name + " ctx=5 load:42 x\n")))
            << level;
    }
}

TEST_F(QorLogTest, PrintsOnlyUpToTheMaximumLevel) {
    // By default, level 4 prints and level 5 is suppressed, so the limit is inclusive.
    EXPECT_FALSE(printed(0, 4, nullptr, "default allows information").empty());
    EXPECT_TRUE(printed(0, 5, nullptr, "default hides debug").empty());
    // At limit 2, level 2 still prints and level 3 does not.
    qor_log_set_maximum_print_level(2);
    EXPECT_FALSE(printed(0, 2, nullptr, "error").empty());
    EXPECT_TRUE(printed(0, 3, nullptr, "warning").empty());
}

TEST_F(QorLogTest, RefusesStepsOutOfOrder) {
    qor_log_buffer_t* buffer = qor_log_msg_get_new_buffer();
    // Before begin, every step is refused; encode_str returning 0 here shows that field steps
    // check the state too.
    EXPECT_EQ(qor_log_msg_encode_header(buffer, 0, 4), 0);  // before begin
    EXPECT_EQ(qor_log_msg_encode_str(buffer, "f"), 0);
    ASSERT_EQ(qor_log_msg_encode_begin(buffer), 1);
    EXPECT_EQ(qor_log_msg_encode_uint(buffer, 1), 0);  // before the header
    EXPECT_EQ(qor_log_msg_encode_end(buffer), 0);
    ASSERT_EQ(qor_log_msg_encode_header(buffer, 0, 4), 1);
    // A second header on the same record is refused, and so is a null string.
    EXPECT_EQ(qor_log_msg_encode_header(buffer, 0, 4), 0);
    EXPECT_EQ(qor_log_msg_encode_str(buffer, nullptr), 0);
    ASSERT_EQ(qor_log_msg_encode_str(buffer, "f"), 1);
    // Sending requires a record that has been ended.
    EXPECT_EQ(qor_log_send_msg(0, 4, buffer), 0);  // not ended
    ASSERT_EQ(qor_log_msg_encode_end(buffer), 1);
    EXPECT_EQ(qor_log_msg_encode_str(buffer, "after end"), 0);
    // Even when ended, a record holding only a function name lacks its line number and text, so
    // sending it is refused.
    EXPECT_EQ(qor_log_send_msg(0, 4, buffer), 0);  // no line and text
    qor_log_msg_free_buffer(buffer);
    // Both entry points return 0 on a null buffer rather than failing the process.
    EXPECT_EQ(qor_log_msg_encode_begin(nullptr), 0);
    EXPECT_EQ(qor_log_send_msg(0, 4, nullptr), 0);
}

}  // namespace
