/*
 * Tests json_dto's whole-document reading and writing through the one-member struct One<T>.
 * Reading is checked for exact error texts with byte offsets, for skipping of a leading byte order
 * mark, for refusal of trailing content and NUL bytes, for very deep nesting and for unpaired
 * surrogate escapes. Writing is checked for the compact text of numbers and strings, for bytes
 * that begin no UTF-8 character being written as Latin-1 characters, and for failure on numbers
 * that are not finite. Each reading case goes through errorText, whose empty result marks a call
 * that did not fail.
 */
#include "json/Document.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/Members.hpp"
#include "support/JsonErrorText.hpp"

namespace {

// One wraps a single mandatory member "v", so each case tests one value type; One<One<bool>> gives
// an object nested in an object.
template <class T>
struct One {
    T v{};

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("v", v);
    }
};

const std::string kBom = "\xEF\xBB\xBF";

// Offsets in expected are counted in bytes from the start of the text, any mark bytes included.
struct ParseCase {
    std::string text;
    std::string expected;  // empty: read, with v == 7
};

TEST(DocumentTest, ParsesOneDocumentAfterAnyPartOfAByteOrderMark) {
    // Whitespace-only text reports the empty error at its end, offset 3 for three spaces; with the
    // full mark before {"v":7} x the stray x sits at 3 + 8 = 11; a leading NUL makes the document
    // empty at offset 0, and one inside a string leaves it unterminated.
    const std::vector<ParseCase> cases = {
        {"", "JSON parse error: 'The document is empty.' (offset: 0)"},
        {"   ", "JSON parse error: 'The document is empty.' (offset: 3)"},
        {" \t\r\n", "JSON parse error: 'The document is empty.' (offset: 4)"},
        {kBom, "JSON parse error: 'The document is empty.' (offset: 3)"},
        {kBom + R"({"v":7})", ""},
        {"\xEF\xBB"
         R"({"v":7})",
         ""},
        {"\xBB\xBF"
         R"({"v":7})",
         ""},
        {"\xBB"
         R"({"v":7})",
         ""},
        {"\xBF"
         R"({"v":7})",
         ""},
        // Only in order: a mark byte after a later one is no longer skipped.
        {"\xBF\xBB{}", "JSON parse error: 'Invalid value.' (offset: 1)"},
        {R"({"v":7} )", ""},
        {R"({"v":7}{"v":7})",
         "JSON parse error: 'The document root must not be followed by other values.' (offset: 7)"},
        {kBom + R"({"v":7} x)",
         "JSON parse error: 'The document root must not be followed by other values.' (offset: 11)"},
        // A NUL byte is no JSON: what follows it would go unread.
        {std::string(R"({"v":7})") + '\0' + "garbage",
         "JSON parse error: 'The document root must not be followed by other values.' (offset: 7)"},
        {std::string(R"({"v":7} )") + '\0',
         "JSON parse error: 'The document root must not be followed by other values.' (offset: 8)"},
        {'\0' + std::string(R"({"v":7})"), "JSON parse error: 'The document is empty.' (offset: 0)"},
        {std::string(R"({"v":"a)") + '\0' + "\"}",
         "JSON parse error: 'Missing a closing quotation mark in string.' (offset: 7)"},
        {R"({"v":7,})", "JSON parse error: 'Missing a name for object member.' (offset: 7)"},
        {R"({"v":7 // c
})",
         "JSON parse error: 'Missing a comma or '}' after an object member.' (offset: 7)"},
        {R"({"v":NaN})", "JSON parse error: 'Invalid value.' (offset: 5)"},
        {R"({"v" 7})", "JSON parse error: 'Missing a colon after a name of object member.' (offset: 5)"},
        {R"([1 2])", "JSON parse error: 'Missing a comma or ']' after an array element.' (offset: 3)"},
        {R"({"v":1.})", "JSON parse error: 'Miss fraction part in number.' (offset: 7)"},
        {R"({"v":1e})", "JSON parse error: 'Miss exponent in number.' (offset: 7)"},
        {R"({"v":1e999})", "JSON parse error: 'Number too big to be stored in double.' (offset: 5)"},
        {R"({"v":"\x"})", "JSON parse error: 'Invalid escape character in string.' (offset: 6)"},
        {R"({"v":"\u00G0"})",
         "JSON parse error: 'Incorrect hex digit after \\u escape in string.' (offset: 6)"},
        {R"({"v":"\uD800x"})", "JSON parse error: 'The surrogate pair in string is invalid.' (offset: 6)"},
        {"{\"v\":\"\x01\"}", "JSON parse error: 'Invalid encoding in string.' (offset: 6)"},
        {"{\"v\":\"a\x1f\"}", "JSON parse error: 'Invalid encoding in string.' (offset: 7)"},
        // Past the first 16 bytes of a string as well as within them.
        {"{\"v\":\"" + std::string(40, 'a') + "\x1a\"}",
         "JSON parse error: 'Invalid encoding in string.' (offset: 46)"},
        {"{\"" + std::string(40, 'a') + "\x1f\":7}",
         "JSON parse error: 'Invalid encoding in string.' (offset: 42)"},
    };
    for (const ParseCase& c : cases) {
        One<std::uint32_t> read;
        // A failing case leaves read.v unchecked, as reading may have stopped anywhere.
        EXPECT_EQ(errorText([&] { json_dto::from_json(c.text, read); }), c.expected) << c.text;
        if (c.expected.empty()) {
            EXPECT_EQ(read.v, 7u) << c.text;
        }
    }
}

TEST(DocumentTest, NestingOfAnyDepthIsReadWithoutExhaustingTheStack) {
    std::string objects;
    // 150000 copies of the five-byte {"a": give 750000 bytes, ending where a value is missing, so
    // that error offset equals the text length, as does offset 1000000 for the million brackets;
    // the test asks for these errors rather than a crash.
    for (int i = 0; i < 150000; ++i) {
        objects += R"({"a":)";
    }
    const std::vector<ParseCase> cases = {
        {std::string(1000000, '['), "JSON parse error: 'Invalid value.' (offset: 1000000)"},
        {objects, "JSON parse error: 'Invalid value.' (offset: 750000)"},
        {std::string(100000, '[') + std::string(100000, ']'),
         R"(error reading field "v": unable to extract field "v": parent json type must be object)"},
    };
    for (const ParseCase& c : cases) {
        One<std::uint32_t> read;
        EXPECT_EQ(errorText([&] { json_dto::from_json(c.text, read); }), c.expected) << c.text.substr(0, 10);
    }
}

// A lone surrogate would decode to bytes that are no UTF-8, which no answer may echo.
TEST(DocumentTest, AnUnpairedSurrogateEscapeIsRefusedAtItsBackslash) {
    const std::vector<ParseCase> cases = {
        {R"({"v":"\uDC00"})", "JSON parse error: 'The surrogate pair in string is invalid.' (offset: 6)"},
        {R"({"v":"ab\udfff"})", "JSON parse error: 'The surrogate pair in string is invalid.' (offset: 8)"},
        {R"({"\uDC00":7})", "JSON parse error: 'The surrogate pair in string is invalid.' (offset: 2)"},
        {R"({"v":"\uD83D\uDE00\uDC00"})",
         "JSON parse error: 'The surrogate pair in string is invalid.' (offset: 18)"},
        {R"({"v":"\uD800\u0041"})",
         "JSON parse error: 'The surrogate pair in string is invalid.' (offset: 6)"},
        {R"({"v":"\uD800"})", "JSON parse error: 'The surrogate pair in string is invalid.' (offset: 6)"},
        // The first fault in the text is the one reported.
        {R"({"v":"\uDC00",,})", "JSON parse error: 'The surrogate pair in string is invalid.' (offset: 6)"},
        {R"({,"v":"\uDC00"})", "JSON parse error: 'Missing a name for object member.' (offset: 1)"},
        // An escaped backslash starts no escape, and a pair is a character like any other.
        {R"({"v":7,"w":"\\uDC00"})", ""},
        {R"({"v":7,"w":"\uD83D\uDE00"})", ""},
    };
    for (const ParseCase& c : cases) {
        One<std::uint32_t> read;
        EXPECT_EQ(errorText([&] { json_dto::from_json(c.text, read); }), c.expected) << c.text;
    }
}

struct WriteCase {
    std::string written;
    std::string expected;
};

TEST(DocumentTest, WritesCompactTextInTheWritersDefaultForm) {
    const std::vector<WriteCase> cases = {
        {json_dto::to_json(One<double>{1.0}), R"({"v":1.0})"},
        {json_dto::to_json(One<double>{0.0}), R"({"v":0.0})"},
        {json_dto::to_json(One<double>{-2.0}), R"({"v":-2.0})"},
        {json_dto::to_json(One<double>{0.1}), R"({"v":0.1})"},
        {json_dto::to_json(One<double>{1.0 / 3.0}), R"({"v":0.3333333333333333})"},
        {json_dto::to_json(One<std::uint32_t>{4294967295u}), R"({"v":4294967295})"},
        {json_dto::to_json(One<std::uint32_t>{2684354568u}), R"({"v":2684354568})"},
        {json_dto::to_json(One<std::uint16_t>{65535}), R"({"v":65535})"},
        {json_dto::to_json(One<std::uint8_t>{255}), R"({"v":255})"},
        {json_dto::to_json(One<std::int32_t>{-1}), R"({"v":-1})"},
        {json_dto::to_json(One<std::int32_t>{std::numeric_limits<std::int32_t>::min()}),
         R"({"v":-2147483648})"},
        {json_dto::to_json(One<bool>{true}), R"({"v":true})"},
        {json_dto::to_json(One<std::vector<std::uint32_t>>{{1, 4294967295u}}), R"({"v":[1,4294967295]})"},
        {json_dto::to_json(One<std::vector<std::uint32_t>>{}), R"({"v":[]})"},
        {json_dto::to_json(One<One<bool>>{}), R"({"v":{"v":false}})"},
        // Only the quotation mark, the backslash and control characters are escaped.
        {json_dto::to_json(One<std::string>{"\"\\/\b\f\n\r\t\x01\x1f\x7f \xC3\xA9"}),
         "{\"v\":\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001F\x7f \xC3\xA9\"}"},
        {json_dto::to_json(One<std::string>{std::string("a\0b", 3)}), R"({"v":"a\u0000b"})"},
        {json_dto::to_json(One<std::string>{std::string(40, 'a') + "\x1a\x1f" + std::string(40, 'a')}),
         R"({"v":")" + std::string(40, 'a') + R"(\u001A\u001F)" + std::string(40, 'a') + R"("})"},
    };
    for (const WriteCase& c : cases) {
        EXPECT_EQ(c.written, c.expected);
    }
}

// Texts of older tools and drives hold Latin-1; an answer must be UTF-8 whatever its strings hold.
TEST(DocumentTest, ABytePastASCIIThatBeginsNoUTF8CharacterIsWrittenAsItsLatin1Character) {
    // Each byte that begins no valid UTF-8 sequence becomes two bytes, 0xE9 turning into C3 A9 and
    // 0xFF into C3 BF, while valid sequences such as the four-byte one before the space are copied
    // unchanged; the cut-off sequence at the end is promoted byte by byte.
    const std::vector<WriteCase> cases = {
        {json_dto::to_json(One<std::string>{"caf\xE9"}), "{\"v\":\"caf\xC3\xA9\"}"},
        {json_dto::to_json(One<std::string>{"\xC3"}), "{\"v\":\"\xC3\x83\"}"},
        {json_dto::to_json(One<std::string>{"\xC3\xA9\xFF\xC3\xA9"}), "{\"v\":\"\xC3\xA9\xC3\xBF\xC3\xA9\"}"},
        {json_dto::to_json(One<std::string>{"\x80\xBF"}), "{\"v\":\"\xC2\x80\xC2\xBF\"}"},
        // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8 either.
        {json_dto::to_json(One<std::string>{"\xC0\xAF"}), "{\"v\":\"\xC3\x80\xC2\xAF\"}"},
        {json_dto::to_json(One<std::string>{"\xED\xA0\x80"}), "{\"v\":\"\xC3\xAD\xC2\xA0\xC2\x80\"}"},
        {json_dto::to_json(One<std::string>{"\xF4\x90\x80\x80"}),
         "{\"v\":\"\xC3\xB4\xC2\x90\xC2\x80\xC2\x80\"}"},
        {json_dto::to_json(One<std::string>{std::string(40, 'a') + "\x1a\xE9" + std::string(40, 'a')}),
         R"({"v":")" + std::string(40, 'a') + "\\u001A\xC3\xA9" + std::string(40, 'a') + R"("})"},
        {json_dto::to_json(One<std::string>{"\xF0\x9F\x98\x80 \xE2\x82"}),
         "{\"v\":\"\xF0\x9F\x98\x80 \xC3\xA2\xC2\x82\"}"},
    };
    for (const WriteCase& c : cases) {
        EXPECT_EQ(c.written, c.expected);
    }
}

TEST(DocumentTest, ANumberThatIsNotFiniteFailsTheWholeWriter) {
    // Both NaN and infinity make the writer's Accept return false, and that surfaces as this error
    // text instead of a number in the output.
    for (const double notFinite : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(errorText([&] { json_dto::to_json(One<double>{notFinite}); }),
                  "to_json: output_doc.Accept(writer) returns false");
    }
}

TEST(DocumentTest, ReadsTheRootAsAList) {
    // The root need not be an object: from_json returns a vector when the text is an array.
    EXPECT_EQ(json_dto::from_json<std::vector<std::uint32_t>>("[3,4]"), (std::vector<std::uint32_t>{3, 4}));
}

}  // namespace
