/*
 * Checks the Tools helpers for time stamps, hexadecimal and serial-number texts, splitting,
 * trimming and running shell commands, mostly through tables of inputs and expected results.
 * Failure cases go through thrown, which turns an exception into "kind: text" so it can be
 * compared like any result. The tables pin down edge behaviour that callers depend on: how
 * over-long hex numbers are cut, which characters a serial-number reader ignores, which blanks
 * trim removes and how split treats a trailing separator.
 */
#include "server/Tools.hpp"

#include <sys/wait.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qor::config_server {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// What a call threw, as "type: text", so failure cases fit in the same tables as results.
template <typename Call>
std::string thrown(Call&& call) {
    // Only invalid_argument and out_of_range become text; any other exception leaves thrown and
    // fails the test through gtest's own handling.
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range: ") + e.what();
    }
    return "nothing";
}

// Packs the four serial-number fields into one word: third in bits 0 to 9, fourth in bits 10 to
// 15, second in bits 16 to 24 and first from bit 25 up. For example, serialFields(24, 306, 502, 6)
// is 805306368 + 20054016 + 6144 + 502 = 825367030.
constexpr std::uint32_t serialFields(std::uint32_t first, std::uint32_t second, std::uint32_t third,
                                     std::uint32_t fourth) {
    return first << 25 | second << 16 | fourth << 10 | third;
}

TEST(ToolsTest, FormatsTimestampsFromOneInstant) {
    const sys_days day = year{2024} / 3 / 5;
    // The 59s+999ms+999us case expects .999, so microseconds are cut, not rounded up into the next
    // second. The case 500ms before the epoch expects 23:59:59.500 of the previous day, so the
    // fraction counts forward from the earlier whole second.
    const struct {
        system_clock::time_point instant;
        const char* text;
    } cases[] = {
        {day + 7h + 8min + 9s + 45ms, "2024-03-05T07:08:09.045Z"},
        {day + 7h + 8min + 9s + 930ms, "2024-03-05T07:08:09.930Z"},
        {day + 23h + 59min + 59s + 7ms, "2024-03-05T23:59:59.007Z"},
        {day + 59s + 999ms + 999us, "2024-03-05T00:00:59.999Z"},
        {sys_days{}, "1970-01-01T00:00:00.000Z"},
        {sys_days{} - 500ms, "1969-12-31T23:59:59.500Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tools::formatISO8601TimeUTC(c.instant), c.text);
    }
}

TEST(ToolsTest, CurrentTimestampHasTheFixedForm) {
    // The current time changes between runs, so only the fixed shape is checked: four-digit year,
    // three-digit milliseconds and a trailing Z.
    EXPECT_THAT(Tools::getCurrentISO8601TimeUTC(),
                testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z"));
}

TEST(ToolsTest, ReadsObjectAddressTexts) {
    // The cases expect the 0x prefix in either case, hex digits in any case, only the low 32 bits
    // of a longer number (0x123456789 gives 0x23456789) and reading to stop at the first non-hex
    // character, so "0xg" reads as 0.
    const struct {
        const char* text;
        std::uint32_t value;
    } values[] = {
        {"0x1", 1},
        {"0X1A", 26},
        {"0x60910120", 0x60910120},
        {"0xabCDef01", 0xABCDEF01},
        {"0x123456789", 0x23456789},
        {"0x10zz", 16},
        {"0xg", 0},
        {"0xFFFFFFFFFFFFFFFF", 0xFFFFFFFF},
        {"0x00000000000000000001", 1},
    };
    for (const auto& c : values) {
        EXPECT_EQ(Tools::hexStringToUint32(c.text), c.value) << c.text;
    }
    // A text without a leading 0x, or with nothing after it, is rejected as a format error.
    // 0x10000000000000000 is 2 to the 64th, too large for stoul to read at all, so it fails
    // instead of being cut to 32 bits.
    const struct {
        const char* text;
        const char* error;
    } failures[] = {
        {"0x", "invalid_argument: Invalid hex string format"},
        {"1x10", "invalid_argument: Invalid hex string format"},
        {"00x1", "invalid_argument: Invalid hex string format"},
        {"", "invalid_argument: Invalid hex string format"},
        {"0x10000000000000000", "out_of_range: stoul"},
    };
    for (const auto& c : failures) {
        EXPECT_EQ(thrown([&] { Tools::hexStringToUint32(c.text); }), c.error) << c.text;
    }
}

TEST(ToolsTest, ClearsTheLengthByteOfTenCharacterTexts) {
    // Only a text of exactly ten characters has its last two replaced by "00"; the content is
    // never checked, so "abcdefghij" is changed too, and nine or eleven characters come back
    // unchanged.
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"0x60910120", "0x60910100"},
        {"0x6091012", "0x6091012"},
        {"0x609101200", "0x609101200"},
        {"abcdefghij", "abcdefgh00"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tools::removeSizeFromAddress(c.text), c.result);
    }
}

TEST(ToolsTest, WritesSerialNumbers) {
    // Written as first in decimal, second as three digits, "SC", third as three digits, "A" and
    // fourth plus one. All zero gives "0000SC000A1" and all ones gives the field maxima 127, 511,
    // 1023 and 63, written as A64.
    const struct {
        std::uint32_t raw;
        const char* text;
    } cases[] = {
        {0, "0000SC000A1"},
        {serialFields(24, 306, 502, 6), "24306SC502A7"},
        {serialFields(24, 306, 502, 16), "24306SC502A17"},
        {serialFields(99, 5, 7, 0), "99005SC007A1"},
        {0xFFFFFFFF, "127511SC1023A64"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tools::rawValueToSerialNumber(c.raw), c.text);
    }
}

TEST(ToolsTest, ReadsSerialNumbersOfTheFixedLayout) {
    // The cases expect the reader to take characters 0 to 1, 2 to 4, 7 to 9 and everything from 11
    // on, subtracting one from the last. Characters 5, 6 and 10 are never checked, and "5X" reads
    // as 5 because stoi stops at the first non-digit.
    const struct {
        const char* text;
        std::uint32_t raw;
    } values[] = {
        {"24306SC502A7", serialFields(24, 306, 502, 6)},
        {"24306SC502A17", serialFields(24, 306, 502, 16)},
        {"5X306SC502A7", serialFields(5, 306, 502, 6)},
        {"24306--502-7", serialFields(24, 306, 502, 6)},
        // Fields are not held to their widths: 999 spills into the first field's bits.
        {"24999SC502A7", 24u << 25 | 999u << 16 | 6u << 10 | 502u},
    };
    for (const auto& c : values) {
        EXPECT_EQ(Tools::serialNumberToRawValue(c.text), c.raw) << c.text;
    }
    const struct {
        const char* text;
        const char* error;
    } failures[] = {
        {"0000SC000A1", "out_of_range: serial number shorter than 12 characters"},
        {"", "out_of_range: serial number shorter than 12 characters"},
        {"AB306SC502A7", "invalid_argument: stoi"},
        {"24306SC502AX", "invalid_argument: stoi"},
        {"24306SC502A99999999999", "out_of_range: stoi"},
    };
    for (const auto& c : failures) {
        EXPECT_EQ(thrown([&] { Tools::serialNumberToRawValue(c.text); }), c.error) << c.text;
    }
}

TEST(ToolsTest, WritesHexadecimalTexts) {
    // Lowercase digits with no padding, so 26 gives "0x1a" and 0 gives "0x0".
    EXPECT_EQ(Tools::uint32ToHexString(0), "0x0");
    EXPECT_EQ(Tools::uint32ToHexString(26), "0x1a");
    EXPECT_EQ(Tools::uint32ToHexString(0x60910120), "0x60910120");
    EXPECT_EQ(Tools::uint32ToHexString(0xFFFFFFFF), "0xffffffff");
}

TEST(ToolsTest, SplitsLikeLines) {
    using Pieces = std::vector<std::string>;
    // Behaves like reading lines: an empty piece before a separator is kept, but a single trailing
    // one is dropped, so "," gives one empty piece and "" gives none.
    const struct {
        const char* text;
        Pieces pieces;
    } cases[] = {
        {"a,,b", {"a", "", "b"}}, {"a,b,", {"a", "b"}},
        {",a", {"", "a"}},        {",", {""}},
        {"abc", {"abc"}},         {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tools::split(c.text, ','), c.pieces) << c.text;
    }
}

TEST(ToolsTest, TrimsBlanksInPlace) {
    // Only space, tab, CR and LF count as blanks: vertical tab and form feed stay at the ends.
    const struct {
        std::string text;
        std::string result;
    } cases[] = {
        {"  a b \t\r\n", "a b"}, {" \n\t\r", ""}, {"", ""}, {"x", "x"}, {"\va\f", "\va\f"},
    };
    // Each case is copied, because trim changes its argument in place and the table is const.
    for (auto c : cases) {
        Tools::trim(c.text);
        EXPECT_EQ(c.text, c.result);
    }
}

TEST(ToolsTest, ExecReturnsTheWholeOutputAndTheCloseStatus) {
    const auto [text, status] = Tools::exec("printf 'abc'");
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(status, 0);

    // Longer than one chunk, and a NUL byte that must not cut the text.
    const auto [longText, longStatus] = Tools::exec("head -c 1000 /dev/zero | tr '\\0' x; printf 'a\\0b'");
    EXPECT_EQ(longText, std::string(1000, 'x') + std::string("a\0b", 3));
    EXPECT_EQ(longStatus, 0);

    const auto [failedText, failedStatus] = Tools::exec("echo out; exit 3");
    EXPECT_EQ(failedText, "out\n");
    // The status is a raw wait status, not the exit code, so it is decoded with WIFEXITED and
    // WEXITSTATUS; a clean exit reads as 0.
    ASSERT_TRUE(WIFEXITED(failedStatus));
    EXPECT_EQ(WEXITSTATUS(failedStatus), 3);
}

}  // namespace
}  // namespace qor::config_server
