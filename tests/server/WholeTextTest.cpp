/*
 * Checks that failureText gives back the whole message of a WholeTextError, embedded NUL included,
 * while what() and any other exception give only the text up to the first NUL.
 */
#include "server/WholeText.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace qor::config_server {
namespace {

TEST(WholeTextTest, AFailureKeepsTheWholeTextAndIsStillCaughtAsItsKind) {
    // The explicit length 24 keeps the NUL and the final b, which building from the literal alone
    // would drop.
    const std::string text("Unknown event type : a\0b", 24);
    try {
        throw WholeTextError<std::out_of_range>(text);
    } catch (const std::logic_error& e) {
        EXPECT_EQ(failureText(e), text);
        EXPECT_STREQ(e.what(), "Unknown event type : a");
    }
}

TEST(WholeTextTest, AnyOtherFailureIsItsWhatText) {
    EXPECT_EQ(failureText(std::runtime_error(std::string("a\0b", 3))), "a");
    EXPECT_EQ(failureText(std::bad_alloc()), "std::bad_alloc");
}

}  // namespace
}  // namespace qor::config_server
