/*
 * Checks quotedPeerText. The text comes back in double quotes, with quotes and backslashes escaped
 * and control, DEL and non-ASCII bytes written as \x escapes. Text longer than `limit` is cut to
 * `limit` characters, with ... after the closing quote.
 */
#include "ws/PeerText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ws {
namespace {

TEST(PeerTextTest, StaysOnOneLineOfPrintableAsciiAndWithinItsBound) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string quoted;
    };
    const std::vector<Case> cases = {
        {"", 8, R"("")"},
        {"https://attacker.example", 64, R"("https://attacker.example")"},
        {"a\"b\\c", 8, R"("a\"b\\c")"},
        {"line\r\nbreak\ttab\x7f", 64, R"("line\x0d\x0abreak\x09tab\x7f")"},
        {"caf\xc3\xa9 \xff", 64, R"("caf\xc3\xa9 \xff")"},
        {std::string("nul\0", 4), 8, R"("nul\x00")"},
        {"exactly8", 8, R"("exactly8")"},
        {"one too many", 11, R"("one too man"...)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quotedPeerText(c.text, c.limit), c.quoted) << c.quoted;
    }
}

}  // namespace
}  // namespace ws
