/*
 * Checks SafetyWord lists against JSON: a SafetyWordsConfiguration reply is written after the test
 * header, and "list" text is read through readListParameter<SafetyWord>. Each read fault in these
 * cases, caught by errorText, is reported under "list" and then the failing member. words wraps
 * one or more elements, given as raw JSON text, into that list.
 */
#include "msg/SafetyWord.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHeader.hpp"
#include "json/Document.hpp"
#include "msg/ListParameter.hpp"
#include "support/JsonErrorText.hpp"

namespace {

using namespace qor::msg::config_server;

// The element text goes in unchanged, so a caller can pass several comma-separated elements or a
// non-object such as 4.
std::string words(const std::string& element) {
    return R"({"list":[)" + element + "]}";
}

TEST(SafetyWordTest, WritesIdCategoryNbAndItems) {
    EXPECT_EQ(json_dto::to_json(SafetyWordsConfiguration{
                  testHeader("devices.getSafetyWordsConfiguration"),
                  {{3, "SCW", 8, {1, 2, 3, 4, 5, 6, 7, 8}}, {2147483648u, "SSW", 0, {}}}}),
              testHeaderText("devices.getSafetyWordsConfiguration") +
                  R"(,"safety_words":{"list":[{"id":3,"category":"SCW","nb":8,"items":[1,2,3,4,5,6,7,8]},)"
                  R"({"id":2147483648,"category":"SSW","nb":0,"items":[]}]}})");
    EXPECT_EQ(
        json_dto::to_json(SafetyWordsConfiguration{testHeader("devices.getSafetyWordsConfiguration"), {}}),
        testHeaderText("devices.getSafetyWordsConfiguration") + R"(,"safety_words":{"list":[]}})");
}

struct FailureCase {
    std::string element;
    std::string expected;
};

TEST(SafetyWordTest, ElementFaultsNameListThenTheMember) {
    const std::string prefix = R"(error reading field "list": )";
    // nb is first read as a uint32 and then checked against the uint8 range: 300 fails the range
    // check, while 4294967296 already fails the uint32 read. id accepts only unsigned integers, so
    // -1, 3.0 and "3" all fail. Because id is read before nb, the case with both faults names id.
    const std::vector<FailureCase> cases = {
        {R"({"id":1,"category":"SCW","nb":300,"items":[]})",
         R"(error reading field "nb": value is out of uint8: 300)"},
        {R"({"id":1,"category":"SCW","nb":4294967296,"items":[]})",
         R"(error reading field "nb": value is not std::uint32_t)"},
        {R"({"id":-1,"category":"SCW","nb":0,"items":[]})",
         R"(error reading field "id": value is not std::uint32_t)"},
        {R"({"id":3.0,"category":"SCW","nb":0,"items":[]})",
         R"(error reading field "id": value is not std::uint32_t)"},
        {R"({"id":"3","category":"SCW","nb":0,"items":[]})",
         R"(error reading field "id": value is not std::uint32_t)"},
        {R"({"id":1,"category":"SCW","nb":2,"items":[1,"2"]})",
         R"(error reading field "items": value is not std::uint32_t)"},
        {R"({"id":-1,"category":"SCW","nb":300,"items":[]})",
         R"(error reading field "id": value is not std::uint32_t)"},
        {"4", R"(error reading field "id": unable to extract field "id": parent json type must be object)"},
        {R"({"id":1,"nb":0,"items":[]})", R"(error reading field "category": mandatory field doesn't exist)"},
        {R"({"id":1,"category":null,"nb":0,"items":[]})",
         R"(error reading field "category": non nullable field is null)"},
    };
    // Every expected text gets the same "list" prefix, so only the member part differs between
    // cases.
    for (const FailureCase& c : cases) {
        EXPECT_EQ(errorText([&] { readListParameter<SafetyWord>(words(c.element)); }), prefix + c.expected)
            << c.element;
    }
}

// Key order does not matter and unknown keys such as "name" are skipped. nb is not compared with
// the number of items: 0 with twelve items and 8 with none both read.
TEST(SafetyWordTest, ReadsInAnyKeyOrderAndChecksNothingElse) {
    const std::vector<SafetyWord> list = readListParameter<SafetyWord>(
        words(R"({"items":[1,2,3,4,5,6,7,8,9,10,11,12],"nb":0,"category":"ABC","name":"x","id":4294967295},)"
              R"({"id":0,"category":"SSW","nb":8,"items":[]})"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 4294967295u);
    EXPECT_EQ(list[0].category, "ABC");
    EXPECT_EQ(list[0].nb, 0);
    EXPECT_EQ(list[0].items.size(), 12u);
    EXPECT_EQ(list[0].items.back(), 12u);
    EXPECT_EQ(list[1].nb, 8);
    EXPECT_TRUE(list[1].items.empty());
}

}  // namespace
