#include "msg/EventFeedback.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "TestHeader.hpp"
#include "json/Document.hpp"
#include "support/JsonErrorText.hpp"

namespace {

using qor::msg::config_server::EventFeedback;

TEST(EventFeedbackTest, WritesTheHeaderThenProgressErrorAndMessage) {
    // progress is a double, so 1.0 and 0.0 keep their .0 in the written text.
    EXPECT_EQ(json_dto::to_json(EventFeedback{testHeader("canopen.setValue"), 1.0, 0, ""}),
              testHeaderText("canopen.setValue") + R"(,"progress":1.0,"error":0,"message":""})");
    EXPECT_EQ(
        json_dto::to_json(EventFeedback{testHeader("x"), 0.0, 1, std::string("Internal error : 2\0!", 20)}),
        testHeaderText("x") + R"(,"progress":0.0,"error":1,"message":"Internal error : 2\u0000!"})");
}

TEST(EventFeedbackTest, ProgressThatIsNoNumberFailsTheWriter) {
    EXPECT_EQ(errorText([] {
                  json_dto::to_json(EventFeedback{testHeader("x"), std::nan(""), 0, ""});
              }),
              "to_json: output_doc.Accept(writer) returns false");
}

}  // namespace
