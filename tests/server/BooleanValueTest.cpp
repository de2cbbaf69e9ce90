/*
 * Checks that booleanValue accepts only "1", "0" and "true"/"false" in any mix of letter case. For
 * any other text, booleanText gives an empty optional and booleanValue throws out_of_range with
 * "Value out of range : " followed by the text.
 */
#include "server/BooleanValue.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/ThrowMessage.hpp"

namespace qor::config_server {
namespace {

TEST(BooleanValueTest, OneAndTrueAreTrueZeroAndFalseAreFalseInAnyCase) {
    for (const std::string text : {"1", "true", "TRUE", "True", "tRuE"}) {
        EXPECT_TRUE(booleanValue(text)) << text;
    }
    for (const std::string text : {"0", "false", "FALSE", "False"}) {
        EXPECT_FALSE(booleanValue(text)) << text;
    }
}

TEST(BooleanValueTest, AnyOtherTextIsRefused) {
    // Nothing is trimmed or widened: surrounding blanks, a leading zero, other digits and
    // near-spellings are all refused.
    for (const std::string text : {"", "yes", "no", "on", " 1", "1 ", "01", "2", "-1", "t", "truee"}) {
        EXPECT_FALSE(booleanText(text).has_value()) << text;
        EXPECT_THROW_MSG(booleanValue(text), std::out_of_range, "Value out of range : " + text);
    }
}

}  // namespace
}  // namespace qor::config_server
