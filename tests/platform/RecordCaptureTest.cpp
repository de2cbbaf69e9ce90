#include "qor/log/RecordCapture.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "qor/log/Record.hpp"
#include "qorLog.h"

namespace qor::log {
namespace {

TEST(RecordCaptureTest, StoresWhilePresentWhateverThePrintLevel) {
    qor_log_init("ZERU", "test");
    qor_log_set_maximum_print_level(0);
    std::optional<RecordCapture> outer;
    outer.emplace();
    {
        const RecordCapture inner;
        sendRecord(0, 6, "f", 1, "both see this");
        ASSERT_EQ(inner.records().size(), 1u);
        EXPECT_EQ(inner.records()[0].text, "both see this");
    }
    sendRecord(0, 6, "f", 2, "outer only");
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
