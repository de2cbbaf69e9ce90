/*
 * Checks readObjectValue and writeObjectValue, which pick a typed get or set operation of the core
 * service from a numeric data type code. Reads format the value as text. Writes first convert the
 * text to the type, and refuse it without any core call if conversion fails, leaves characters
 * unread, or gives a value that does not fit. Codes outside the table fail as not implemented, and
 * a failed core operation reports its status. failureOf turns any exception into its text for
 * comparison.
 */
#include "server/ObjectValue.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "server/WholeText.hpp"
#include "support/FakeService.hpp"

namespace qor::config_server {
namespace {

constexpr qor::gxlcore::ObjectAddress ADDRESS = 0x20300100;

// Returns "no failure" when the action completes, so a missing throw shows up as a mismatch.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return failureText(e);
    }
    return "no failure";
}

TEST(ObjectValueTest, ReadsThroughTheOperationOfTheDataTypeAndFormatsTheValue) {
    struct Case {
        std::uint16_t dataType;
        test::FakeService::Value stored;
        std::string text;
    };
    // Floats and doubles come out with six decimals, bools as 1 or 0, and strings unchanged.
    const std::vector<Case> cases = {
        {0x01, true, "1"},
        {0x01, false, "0"},
        {0x02, std::int8_t{-1}, "-1"},
        {0x03, std::int16_t{-300}, "-300"},
        {0x04, std::int32_t{-70000}, "-70000"},
        {0x05, std::uint8_t{255}, "255"},
        {0x06, std::uint16_t{65535}, "65535"},
        {0x07, std::uint32_t{4294967295u}, "4294967295"},
        {0x08, 1.5f, "1.500000"},
        {0x09, std::string("RVQ drive"), "RVQ drive"},
        {0x11, -2.25, "-2.250000"},
        {0x15, std::int64_t{-5000000000}, "-5000000000"},
        {0x18, std::uint64_t{1099511627775u}, "1099511627775"},
    };
    for (const auto& c : cases) {
        test::FakeService service;
        service.values[ADDRESS] = c.stored;
        EXPECT_EQ(readObjectValue(service, ADDRESS, c.dataType), c.text) << c.dataType;
        // Each read takes exactly one core call.
        EXPECT_EQ(service.calls().size(), 1u);
    }
}

TEST(ObjectValueTest, WritesTheConvertedText) {
    struct Case {
        std::uint16_t dataType;
        std::string text;
        std::string call;
    };
    // Bool text accepts 1, 0, and true or false in any case. Integer texts may start with spaces,
    // and "-0" gives unsigned 0.
    const std::vector<Case> cases = {
        {0x01, "1", "setValueBool(0x20300100, true)"},
        {0x01, "true", "setValueBool(0x20300100, true)"},
        {0x01, "TRUE", "setValueBool(0x20300100, true)"},
        {0x01, "0", "setValueBool(0x20300100, false)"},
        {0x01, "False", "setValueBool(0x20300100, false)"},
        {0x02, "-128", "setValueInt8(0x20300100, -128)"},
        {0x03, " 12", "setValueInt16(0x20300100, 12)"},
        {0x04, " -2147483648", "setValueInt32(0x20300100, -2147483648)"},
        {0x05, "255", "setValueUInt8(0x20300100, 255)"},
        {0x06, "-0", "setValueUInt16(0x20300100, 0)"},
        {0x07, "4294967295", "setValueUInt32(0x20300100, 4294967295)"},
        {0x08, "1.5", "setValueFloat(0x20300100, 1.5)"},
        {0x08, "-2.5e-1", "setValueFloat(0x20300100, -0.25)"},
        {0x09, "any text", "setValueString(0x20300100, \"any text\")"},
        {0x09, "", "setValueString(0x20300100, \"\")"},
        {0x11, "-2.25", "setValueDouble(0x20300100, -2.25)"},
        {0x15, "-5000000000", "setValueInt64(0x20300100, -5000000000)"},
        {0x18, "1099511627775", "setValueUInt64(0x20300100, 1099511627775)"},
    };
    for (const auto& c : cases) {
        test::FakeService service;
        writeObjectValue(service, ADDRESS, c.dataType, c.text);
        EXPECT_EQ(service.calls(), std::vector<std::string>{c.call}) << c.text;
    }
}

TEST(ObjectValueTest, RefusesTextsThatDoNotConvertOrDoNotFitBeforeAnyCoreCall) {
    struct Case {
        std::uint16_t dataType;
        std::string text;
        std::string failure;
    };
    // Texts that fail to convert are reported by the name of the std conversion used, e.g.
    // "stoul". This includes trailing characters such as "12 " or "1e3", and nan and inf. Texts
    // that convert but are refused report "Value out of range : " plus the whole text. Bool takes
    // no other word, not even " 1". Code 0x18 stops at 1099511627775 (2^40 - 1), and
    // "-18446744073709551615" is refused too. A text with an embedded NUL keeps the NUL and the
    // bytes after it in the message.
    const std::vector<Case> cases = {
        {0x02, "abc", "stoi"},
        {0x05, "abc", "stoul"},
        {0x18, "abc", "stoul"},
        {0x15, "abc", "stol"},
        {0x08, "abc", "stof"},
        {0x11, "abc", "stod"},
        {0x01, "yes", "Value out of range : yes"},
        {0x01, "", "Value out of range : "},
        {0x01, " 1", "Value out of range :  1"},
        {0x06, "12abc", "stoul"},
        {0x06, "0x10", "stoul"},
        {0x06, "1e3", "stoul"},
        {0x06, "1.5", "stoul"},
        {0x06, "12 34", "stoul"},
        {0x06, "12 ", "stoul"},
        {0x03, "12abc", "stoi"},
        {0x15, "12 ", "stol"},
        {0x18, "1e3", "stoul"},
        {0x08, "1.5abc", "stof"},
        {0x08, "nan", "stof"},
        {0x08, "inf", "stof"},
        {0x11, "-inf", "stod"},
        {0x11, "2.5 ", "stod"},
        {0x08, "1e39", "Value out of range : 1e39"},
        {0x11, "1e309", "Value out of range : 1e309"},
        {0x04, "2147483648", "Value out of range : 2147483648"},
        {0x15, "9223372036854775808", "Value out of range : 9223372036854775808"},
        {0x09, std::string("ab\0cd", 5), std::string("Value out of range : ab\0cd", 26)},
        {0x09, std::string(1, '\0'), std::string("Value out of range : \0", 22)},
        {0x02, "300", "Value out of range : 300"},
        {0x02, "-129", "Value out of range : -129"},
        {0x03, "32768", "Value out of range : 32768"},
        {0x05, "256", "Value out of range : 256"},
        {0x05, "-1", "Value out of range : -1"},
        {0x06, "65536", "Value out of range : 65536"},
        {0x07, "4294967296", "Value out of range : 4294967296"},
        {0x07, " -1", "Value out of range :  -1"},
        {0x18, "1099511627776", "Value out of range : 1099511627776"},
        {0x18, "-18446744073709551615", "Value out of range : -18446744073709551615"},
    };
    // Each case builds a new fake, so an empty call list shows that the refusal came before any
    // core call.
    for (const auto& c : cases) {
        test::FakeService service;
        EXPECT_EQ(failureOf([&] { writeObjectValue(service, ADDRESS, c.dataType, c.text); }), c.failure)
            << c.text;
        EXPECT_TRUE(service.calls().empty());
    }
}

TEST(ObjectValueTest, TypesOutsideTheTableAreNotImplemented) {
    // The message gives the code in decimal, e.g. 0x0A as 10. The write passes plain "1", so only
    // the code can cause the failure.
    for (const std::uint16_t dataType : {0x0A, 0x1B, 0x00}) {
        test::FakeService service;
        const std::string expected = "Object type not implemented : " + std::to_string(dataType);
        EXPECT_EQ(failureOf([&] { readObjectValue(service, ADDRESS, dataType); }), expected);
        EXPECT_EQ(failureOf([&] { writeObjectValue(service, ADDRESS, dataType, "1"); }), expected);
        EXPECT_TRUE(service.calls().empty());
    }
}

TEST(ObjectValueTest, AFailedCoreOperationCarriesItsStatus) {
    test::FakeService service;
    service.values[ADDRESS] = std::uint32_t{1};
    service.failOn("getValueUInt32", 7);
    service.failOn("setValueInt16", -3);
    // The failing status becomes the number in the message, for a read and for a write alike.
    EXPECT_EQ(failureOf([&] { readObjectValue(service, ADDRESS, 0x07); }), "Internal error : 7");
    EXPECT_EQ(failureOf([&] { writeObjectValue(service, ADDRESS, 0x03, "1"); }), "Internal error : -3");
    // Both failed calls are still recorded, one each.
    EXPECT_EQ(service.calls().size(), 2u);
}

}  // namespace
}  // namespace qor::config_server
