/*
 * Checks UTF-8 validation, both on whole strings and fed in pieces. Well-formed characters of one
 * to four bytes pass. Overlong, surrogate, out-of-range, truncated and badly continued forms each
 * fail.
 */
#include "ws/Utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ws {
namespace {

TEST(Utf8Test, AcceptsWellFormedAndRejectsEveryIllFormedKind) {
    struct Case {
        std::string text;
        bool valid;
        const char* what;
    };
    // The last three cases place a fault or a character after stretches of 31, 40 and 64 ASCII
    // bytes. In the final case the two-byte character sits at offsets 31 and 32.
    const std::vector<Case> cases = {
        {"", true, "empty"},
        {"plain ascii {\"a\":1}", true, "ascii"},
        {std::string("nul\0inside", 10), true, "NUL is a character"},
        {"\xc3\xa9", true, "two bytes"},
        {"\xe2\x82\xac", true, "three bytes"},
        {"\xf0\x9f\x98\x80", true, "four bytes"},
        {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", true, "highest three- and four-byte forms"},
        {"\x80", false, "lone continuation byte"},
        {"\xc3", false, "truncated at the end"},
        {"\xc3\x28", false, "second byte no continuation"},
        {"\xc0\x80", false, "overlong NUL"},
        {"\xc1\xbf", false, "overlong two-byte form"},
        {"\xe0\x9f\xbf", false, "overlong three-byte form"},
        {"\xf0\x8f\xbf\xbf", false, "overlong four-byte form"},
        {"\xed\xa0\x80", false, "surrogate"},
        {"\xf4\x90\x80\x80", false, "above U+10FFFF"},
        {"\xf5\x80\x80\x80", false, "lead byte F5"},
        {"\xff", false, "byte FF"},
        {"ok\xe2\x82", false, "truncated three-byte form after text"},
        {std::string(40, 'a') + "\xff", false, "bad byte after a long run of ASCII"},
        {std::string(64, 'a') + "\xed\xa0\x80" + std::string(40, 'a'), false, "surrogate between runs"},
        {std::string(31, 'a') + "\xc3\xa9" + std::string(40, 'b'), true, "character across a run's end"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.what;
    }
}

TEST(Utf8Test, ACharacterMayBeSplitBetweenPiecesAndAFaultIsFoundInThePieceThatHoldsIt) {
    Utf8Validator validator;
    // The validator carries an unfinished character across feeds. feed accepts the first two bytes
    // of a three-byte form, and complete stays false until the last byte arrives.
    EXPECT_TRUE(validator.feed("fine \xe2\x82"));
    EXPECT_FALSE(validator.complete());
    EXPECT_TRUE(validator.feed("\xac and more"));
    EXPECT_TRUE(validator.complete());
    EXPECT_TRUE(validator.feed("\xf0"));
    // F0 then 8F is the overlong four-byte start from the first test. It is refused by the feed
    // that brings the second byte, though the character is not yet finished.
    EXPECT_FALSE(validator.feed("\x8f"));
}

}  // namespace
}  // namespace ws
