#include "server/DecimalValue.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace qor::config_server {
namespace {

// The converted value in decimal, or what the conversion threw as "type: text".
std::string outcome(const std::function<std::int64_t()>& convert) {
    try {
        return std::to_string(convert());
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range: ") + e.what();
    }
}

TEST(DecimalValueTest, AValueIsTakenOnlyWhenItFitsItsField) {
    struct Case {
        std::function<std::int64_t()> convert;
        std::string expected;
    };
    const Case cases[] = {
        {[] { return decimalValue<std::uint8_t>("255"); }, "255"},
        {[] { return decimalValue<std::uint8_t>("256"); }, "out_of_range: Value out of range : 256"},
        {[] { return decimalValue<std::uint16_t>(" 65535"); }, "65535"},
        {[] { return decimalValue<std::uint16_t>("65537"); }, "out_of_range: Value out of range : 65537"},
        {[] { return decimalValue<std::uint32_t>("4294967295"); }, "4294967295"},
        {[] { return decimalValue<std::uint32_t>("4294967296"); },
         "out_of_range: Value out of range : 4294967296"},
        // The unsigned conversion negates a negative text instead of refusing it.
        {[] { return decimalValue<std::uint32_t>("-1"); }, "out_of_range: Value out of range : -1"},
        {[] { return decimalValue<std::uint32_t>(" -4294967295"); },
         "out_of_range: Value out of range :  -4294967295"},
        {[] { return decimalValue<std::uint32_t>("-0"); }, "0"},
        {[] { return decimalValue<std::int8_t>("-128"); }, "-128"},
        {[] { return decimalValue<std::int8_t>("128"); }, "out_of_range: Value out of range : 128"},
        {[] { return decimalValue<std::int16_t>("-32769"); }, "out_of_range: Value out of range : -32769"},
        {[] { return decimalValue<std::int32_t>("-2147483648"); }, "-2147483648"},
        {[] { return static_cast<std::int64_t>(unsignedDecimal("1099511627775", (1ull << 40) - 1)); },
         "1099511627775"},
        {[] { return static_cast<std::int64_t>(unsignedDecimal("1099511627776", (1ull << 40) - 1)); },
         "out_of_range: Value out of range : 1099511627776"},
        // What the conversions make of a text stays as it is.
        {[] { return decimalValue<std::uint16_t>("12abc"); }, "12"},
        {[] { return decimalValue<std::uint16_t>("abc"); }, "invalid_argument: stoul"},
        {[] { return decimalValue<std::int16_t>("abc"); }, "invalid_argument: stoi"},
        {[] { return decimalValue<std::uint8_t>("18446744073709551616"); }, "out_of_range: stoul"},
        {[] { return decimalValue<std::int32_t>("2147483648"); }, "out_of_range: stoi"},
    };
    for (const auto& [convert, expected] : cases) {
        EXPECT_EQ(outcome(convert), expected);
    }
}

}  // namespace
}  // namespace qor::config_server
