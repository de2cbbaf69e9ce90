/*
 * Checks that a RecordCapture stores every log message sent while it exists, even with the maximum
 * print level at 0. Captures nest, so an inner and an outer capture both receive a message, and a
 * capture made later starts empty. The test initialises the log and sets the print level back to 4
 * at its end.
 */
#include "qor/log/RecordCapture.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "qorLog.h"

namespace qor::log {
namespace {

// Encodes and sends one message in the order the log API expects: begin, header, the string "f",
// the line number, the text, then end. Each step must return 1, and the buffer is freed after
// sending.
void send(unsigned line, const char* text) {
    qor_log_buffer_t* buffer = qor_log_msg_get_new_buffer();
    ASSERT_EQ(qor_log_msg_encode_begin(buffer), 1);
    ASSERT_EQ(qor_log_msg_encode_header(buffer, 0, 6), 1);
    ASSERT_EQ(qor_log_msg_encode_str(buffer, "f"), 1);
    ASSERT_EQ(qor_log_msg_encode_uint(buffer, line), 1);
    ASSERT_EQ(qor_log_msg_encode_str(buffer, text), 1);
    ASSERT_EQ(qor_log_msg_encode_end(buffer), 1);
    ASSERT_EQ(qor_log_send_msg(0, 6, buffer), 1);
    qor_log_msg_free_buffer(buffer);
}

TEST(RecordCaptureTest, StoresWhilePresentWhateverThePrintLevel) {
    qor_log_init("ZERU", "test");
    qor_log_set_maximum_print_level(0);
    std::optional<RecordCapture> outer;
    outer.emplace();
    {
        const RecordCapture inner;
        send(1, "both see this");
        ASSERT_EQ(inner.records().size(), 1u);
        EXPECT_EQ(inner.records()[0].text, "both see this");
    }
    send(2, "outer only");
    // The outer capture holds both messages in the order sent, including the one sent while inner
    // also existed.
    const auto records = outer->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].text, "outer only");
    outer.reset();
    const RecordCapture later;
    EXPECT_TRUE(later.records().empty());
    qor_log_set_maximum_print_level(4);
}

}  // namespace
}  // namespace qor::log
