/*
 * Checks json_dto::read_json_value for each scalar type, for strings and for vectors. Each case
 * parses one JSON text with rapidjson, reads it into a value-initialised target, and compares
 * either the target's printed form or the error text with one expected string. The show overloads
 * turn every outcome into a single comparable string, so one table can mix successes and failures.
 * A second test checks what a vector holds after a failed read: its old contents when the value is
 * not an array, and the elements read before the failing one otherwise.
 */
#include "json/Values.hpp"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "support/JsonErrorText.hpp"

namespace {

// Quotes strings so that a read string can be told apart from a number. Embedded NUL bytes are
// kept, because std::string concatenation works on the stored length.
std::string show(const std::string& text) {
    return "\"" + text + "\"";
}

template <class T>
std::string show(const T& number) {
    std::ostringstream out;
    // Unary plus promotes uint8_t and bool to int. So 255 prints as 255 rather than as a
    // character, and true prints as 1.
    out << +number;
    return out.str();
}

template <class T>
std::string show(const std::vector<T>& list) {
    // Every element is followed by a comma, so [1,2] shows as "[1,2,]" and an empty list shows as
    // "[]".
    std::string text = "[";
    for (const T& item : list) {
        text += show(item) + ",";
    }
    return text + "]";
}

// The value read from one JSON value, or the error text.
template <class T>
std::string readAs(const std::string& json) {
    rapidjson::Document value;
    // A parse failure is not checked here. Every text in the table is valid JSON, so the read
    // alone decides the outcome.
    value.Parse(json.c_str(), json.size());
    T into{};
    // errorText gives an empty string when the read completes, and that selects the printed value
    // instead.
    const std::string error = errorText([&] { json_dto::read_json_value(into, value); });
    return error.empty() ? show(into) : error;
}

struct ReadCase {
    std::string json;
    std::string read;
    std::string expected;
};

TEST(ValuesTest, ReadsEachTypeOrNamesItsFault) {
    const std::vector<ReadCase> cases = {
        {"0", readAs<std::uint32_t>("0"), "0"},
        {"4294967295", readAs<std::uint32_t>("4294967295"), "4294967295"},
        {"4294967296", readAs<std::uint32_t>("4294967296"), "value is not std::uint32_t"},
        {"-1", readAs<std::uint32_t>("-1"), "value is not std::uint32_t"},
        {"1.0", readAs<std::uint32_t>("1.0"), "value is not std::uint32_t"},
        {"1e2", readAs<std::uint32_t>("1e2"), "value is not std::uint32_t"},
        {"\"1\"", readAs<std::uint32_t>("\"1\""), "value is not std::uint32_t"},
        {"u8 255", readAs<std::uint8_t>("255"), "255"},
        {"u8 256", readAs<std::uint8_t>("256"), "value is out of uint8: 256"},
        {"u8 4294967295", readAs<std::uint8_t>("4294967295"), "value is out of uint8: 4294967295"},
        {"u8 4294967296", readAs<std::uint8_t>("4294967296"), "value is not std::uint32_t"},
        {"u8 -1", readAs<std::uint8_t>("-1"), "value is not std::uint32_t"},
        {"u16 65535", readAs<std::uint16_t>("65535"), "65535"},
        {"u16 65536", readAs<std::uint16_t>("65536"), "value is out of uint16: 65536"},
        {"u16 true", readAs<std::uint16_t>("true"), "value is not std::uint32_t"},
        {"i32 -2147483648", readAs<std::int32_t>("-2147483648"), "-2147483648"},
        {"i32 2147483648", readAs<std::int32_t>("2147483648"), "value is not std::int32_t"},
        {"i32 1.0", readAs<std::int32_t>("1.0"), "value is not std::int32_t"},
        {"double 2", readAs<double>("2"), "2"},
        {"double 0.5", readAs<double>("0.5"), "0.5"},
        {"double \"1\"", readAs<double>("\"1\""), "value is not double"},
        {"bool true", readAs<bool>("true"), "1"},
        {"bool 1", readAs<bool>("1"), "value is not bool"},
        {"string", readAs<std::string>("\"ab\""), "\"ab\""},
        {"string holding NUL", readAs<std::string>("\"ab\\u0000cd\""), std::string("\"ab\0cd\"", 7)},
        {"string 1", readAs<std::string>("1"), "value is not std::string"},
        {"list", readAs<std::vector<std::uint32_t>>("[1,2]"), "[1,2,]"},
        {"list empty", readAs<std::vector<std::uint32_t>>("[]"), "[]"},
        {"list object", readAs<std::vector<std::uint32_t>>("{}"), "value is not an array"},
        {"list element", readAs<std::vector<std::uint32_t>>("[1,\"2\"]"), "value is not std::uint32_t"},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(c.read, c.expected) << c.json;
    }
}

TEST(ValuesTest, ListKeepsItsElementsUntilTheValueIsAnArrayAndThenTheElementsReadBeforeAFailure) {
    rapidjson::Document value;
    std::vector<std::uint32_t> list = {7, 8};

    value.Parse("{}");
    EXPECT_EQ(errorText([&] { json_dto::read_json_value(list, value); }), "value is not an array");
    EXPECT_EQ(list, (std::vector<std::uint32_t>{7, 8}));

    // -3 fails as the third element. By then 1 and 2 have replaced the old contents, so the vector
    // is not restored to {7, 8}.
    value.Parse("[1,2,-3,4]");
    EXPECT_EQ(errorText([&] { json_dto::read_json_value(list, value); }), "value is not std::uint32_t");
    EXPECT_EQ(list, (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
