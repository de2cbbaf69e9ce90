/*
 * Checks readListParameter<SDO>, which reads a text whose root object holds a list array into a
 * vector of elements. A malformed text must fail with the parser's message and byte offset, and a
 * root of the wrong shape with the "error reading field "list"" chain. A valid text must read
 * after any of the tested leading mark-byte runs, with unknown members skipped. A NUL byte ends
 * what the parser sees: text after it is reported as a trailing value, and a leading NUL as an
 * empty document.
 */
#include "msg/ListParameter.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msg/SDO.hpp"
#include "support/JsonErrorText.hpp"

namespace {

using qor::msg::config_server::readListParameter;
using qor::msg::config_server::SDO;

// One valid SDO element, plus an unknown extra member at the root.
const std::string kSdos =
    R"({"list":[{"name":"SDO_1","params":{"can_id_client_server":1537,"can_id_server_client":1409}}],"extra":true})";

struct FailureCase {
    std::string text;
    std::string expected;
};

TEST(ListParameterTest, TextsThatAreNoDocumentGiveTheParsersMessageAndOffset) {
    // The expected texts omit the shared prefix "JSON parse error: '", which the loop adds.
    // Offsets count bytes from the start of the text: the three mark bytes alone give offset 3. A
    // million unclosed [ after the eight-byte {"list": fail at 8 + 1000000 = 1000008.
    const std::vector<FailureCase> cases = {
        {"", "The document is empty.' (offset: 0)"},
        {" \t\r\n", "The document is empty.' (offset: 4)"},
        {"\xEF\xBB\xBF", "The document is empty.' (offset: 3)"},
        {R"({"list":[]} x)", "The document root must not be followed by other values.' (offset: 12)"},
        {R"({"list":[]}{})", "The document root must not be followed by other values.' (offset: 11)"},
        {R"({"list":[tru]})", "Invalid value.' (offset: 12)"},
        {R"({"list":[nul]})", "Invalid value.' (offset: 12)"},
        {R"({"list":[-]})", "Invalid value.' (offset: 10)"},
        {R"({"list":[1,]})", "Invalid value.' (offset: 11)"},
        {R"({"list":[NaN]})", "Invalid value.' (offset: 9)"},
        {R"({"list":[Infinity]})", "Invalid value.' (offset: 9)"},
        {R"({"list":[]/**/})", "Missing a comma or '}' after an object member.' (offset: 10)"},
        {R"({1:2})", "Missing a name for object member.' (offset: 1)"},
        {R"({"list" []})", "Missing a colon after a name of object member.' (offset: 8)"},
        {R"({"list":[] "x":1})", "Missing a comma or '}' after an object member.' (offset: 11)"},
        {R"({"list":[{} {}]})", "Missing a comma or ']' after an array element.' (offset: 12)"},
        {R"({"list":"\u12G4"})", "Incorrect hex digit after \\u escape in string.' (offset: 9)"},
        {R"({"list":"\uD800\u0041"})", "The surrogate pair in string is invalid.' (offset: 9)"},
        {R"({"list":"\q"})", "Invalid escape character in string.' (offset: 9)"},
        {R"({"list":"abc)", "Missing a closing quotation mark in string.' (offset: 12)"},
        {"{\"list\":\"a\tb\"}", "Invalid encoding in string.' (offset: 10)"},
        {R"({"list":1e400})", "Number too big to be stored in double.' (offset: 8)"},
        {R"({"list":1.})", "Miss fraction part in number.' (offset: 10)"},
        {R"({"list":1e})", "Miss exponent in number.' (offset: 10)"},
        {R"({"list":"\uDC00"})", "The surrogate pair in string is invalid.' (offset: 9)"},
        {R"({"list":)" + std::string(1000000, '['), "Invalid value.' (offset: 1000008)"},
    };
    for (const FailureCase& c : cases) {
        EXPECT_EQ(errorText([&] { readListParameter<SDO>(c.text); }), "JSON parse error: '" + c.expected)
            << c.text;
    }
}

TEST(ListParameterTest, TheRootMustHoldAListArray) {
    // A duplicate list key is accepted: the first [] is read and the later 5 is not checked.
    const std::vector<FailureCase> cases = {
        {"[]",
         R"(error reading field "list": unable to extract field "list": parent json type must be object)"},
        {R"("list")",
         R"(error reading field "list": unable to extract field "list": parent json type must be object)"},
        {R"({"List":[]})", R"(error reading field "list": mandatory field doesn't exist)"},
        {R"({"list":null})", R"(error reading field "list": non nullable field is null)"},
        {R"({"list":{}})", R"(error reading field "list": value is not an array)"},
        {R"({"list":"[]"})", R"(error reading field "list": value is not an array)"},
        {R"({"list":[],"list":5})", ""},
        {R"({"list":[]})", ""},
    };
    for (const FailureCase& c : cases) {
        EXPECT_EQ(errorText([&] { readListParameter<SDO>(c.text); }), c.expected) << c.text;
    }
}

TEST(ListParameterTest, ReadsAfterAnyLeadingPartOfAByteOrderMarkAndIgnoresOtherMembers) {
    // mark is a std::string copy of each literal. Each of these byte runs, placed before the valid
    // text, must be skipped, and the same single SDO must be read every time.
    for (const std::string mark : {"", "\xEF\xBB\xBF", "\xBB", "\xEF", "\xBB\xBF"}) {
        const std::vector<SDO> list = readListParameter<SDO>(mark + kSdos);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, "SDO_1");
        EXPECT_EQ(list[0].params.can_id_client_server, 1537);
        EXPECT_EQ(list[0].params.can_id_server_client, 1409);
    }
}

TEST(ListParameterTest, ATextHoldingANulByteIsRefused) {
    // The NUL sits at index kSdos.size(), so the offset reported for the trailing value equals the
    // length of the valid text before it.
    EXPECT_EQ(errorText([] { readListParameter<SDO>(kSdos + '\0' + "{"); }),
              "JSON parse error: 'The document root must not be followed by other values.' (offset: " +
                  std::to_string(kSdos.size()) + ")");
    // With a NUL first, the parser sees nothing before it, so the text counts as empty at offset
    // 0.
    EXPECT_EQ(errorText([] { readListParameter<SDO>(std::string("\0", 1) + kSdos); }),
              "JSON parse error: 'The document is empty.' (offset: 0)");
}

}  // namespace
