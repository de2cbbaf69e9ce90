/*
 * Tests the numeric parsers used for configuration values: decimalValue for each integer width,
 * unsignedDecimal with an explicit upper limit, and realValue32 and realValue64. Every outcome is
 * reduced to a string, so a value and an exception compare in one table. A text that is not a
 * number throws invalid_argument naming the standard conversion behind the width (stoul, stoi,
 * stol, stof, stod). A number that does not fit throws out_of_range carrying "Value out of range :
 * " and the whole text, read back with failureText. Integers allow leading blanks, one sign and
 * digits up to the end; reals must be finite decimal numbers.
 */
#include "server/DecimalValue.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "server/WholeText.hpp"

namespace qor::config_server {
namespace {

// The converted value, or what the conversion threw as "type: text".
template <class T>
std::string outcome(const std::function<T()>& convert) {
    try {
        // std::to_string prints integers in decimal and floating values with six decimals, which
        // is why the expected reals read "1.500000".
        return std::to_string(convert());
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (const std::out_of_range& e) {
        // failureText is used instead of e.what(), whose C string would stop at an embedded NUL;
        // TheRefusalRepeatsTheTextWhole relies on the full text surviving.
        return "out_of_range: " + failureText(e);
    }
}

TEST(DecimalValueTest, AValueIsTakenOnlyWhenItFitsItsField) {
    struct Case {
        // One int64 result type holds every tested width up to uint32 and all signed widths, so
        // one table covers them; the 40-bit cases cast explicitly.
        std::function<std::int64_t()> convert;
        std::string expected;
    };
    // Each width accepts its own maximum and refuses the next value, for example 255 against 256
    // for uint8. A leading blank, as in " 65535", is accepted.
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
        {[] { return decimalValue<std::int64_t>("-9223372036854775808"); }, "-9223372036854775808"},
        {[] { return static_cast<std::int64_t>(unsignedDecimal("1099511627775", (1ull << 40) - 1)); },
         "1099511627775"},
        {[] { return static_cast<std::int64_t>(unsignedDecimal("1099511627776", (1ull << 40) - 1)); },
         "out_of_range: Value out of range : 1099511627776"},
        // Beyond even the conversion's own range, the value still does not fit its field.
        {[] { return decimalValue<std::uint8_t>("18446744073709551616"); },
         "out_of_range: Value out of range : 18446744073709551616"},
        {[] { return decimalValue<std::uint32_t>("-18446744073709551616"); },
         "out_of_range: Value out of range : -18446744073709551616"},
        {[] { return decimalValue<std::int32_t>("2147483648"); },
         "out_of_range: Value out of range : 2147483648"},
        {[] { return decimalValue<std::int64_t>("9223372036854775808"); },
         "out_of_range: Value out of range : 9223372036854775808"},
    };
    // Expected strings include the "out_of_range: " prefix added by outcome, then failureText's
    // message.
    for (const auto& [convert, expected] : cases) {
        EXPECT_EQ(outcome(convert), expected);
    }
}

// Every text is run through five conversions. Refused texts must fail as invalid_argument under
// each conversion's own name. Accepted texts must give the same value everywhere: 12 and 7 fit
// int8, uint16 and the limit 99.
TEST(DecimalValueTest, AnIntegerIsBlanksOneSignAndDigitsUpToTheEnd) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Trailing blanks or newlines, a NUL after the digits, hexadecimal, exponents and decimal
    // points are all refused, while leading zeros are dropped ("0012" gives 12).
    const Case cases[] = {
        {"12", "12"},
        {" 12", "12"},
        {"\t\n 12", "12"},
        {"+7", "7"},
        {" -0", "0"},
        {"0012", "12"},
        {"12abc", "refused"},
        {"0x10", "refused"},
        {"1e3", "refused"},
        {"1.5", "refused"},
        {"1.", "refused"},
        {"12 34", "refused"},
        {"12 ", "refused"},
        {"12\n", "refused"},
        {std::string("12\0", 3), "refused"},
        {"", "refused"},
        {" ", "refused"},
        {"+", "refused"},
        {"- 1", "refused"},
        {"+-1", "refused"},
        {"abc", "refused"},
        {"\xEF\xBC\x91", "refused"},  // a full-width digit one
    };
    for (const auto& c : cases) {
        const std::string& text = c.text;
        // Each conversion refuses with its own name, as it does a text without any number.
        const bool refused = c.expected == "refused";
        // A refused text expects "invalid_argument: " plus the conversion name; an accepted one
        // expects the decimal value from the table.
        const auto check = [&](const std::string& result, const std::string& conversion) {
            EXPECT_EQ(result, refused ? "invalid_argument: " + conversion : c.expected)
                << conversion << " " << text;
        };
        check(outcome<std::int64_t>([&] { return decimalValue<std::uint16_t>(text); }), "stoul");
        check(outcome<std::int64_t>([&] { return static_cast<std::int64_t>(unsignedDecimal(text, 99)); }),
              "stoul");
        check(outcome<std::int64_t>([&] { return decimalValue<std::int8_t>(text); }), "stoi");
        check(outcome<std::int64_t>([&] { return decimalValue<std::int32_t>(text); }), "stoi");
        check(outcome<std::int64_t>([&] { return decimalValue<std::int64_t>(text); }), "stol");
    }
}

// Checks that a real is one decimal number, with an optional sign, a fraction and an exponent.
// "nan", "inf", hexadecimal floats, a comma and anything after the number are refused as
// invalid_argument. Both "1." and "-.5" are accepted, but a lone "." or an exponent with no digits
// is refused.
TEST(DecimalValueTest, ARealIsOneDecimalNumberAndFinite) {
    struct Case {
        std::string text;
        std::string real32;
        std::string real64;
    };
    const std::string stof = "invalid_argument: stof";
    const std::string stod = "invalid_argument: stod";
    const Case cases[] = {
        {"1.5", "1.500000", "1.500000"},
        {" -2.25", "-2.250000", "-2.250000"},
        {"+3", "3.000000", "3.000000"},
        {"1e3", "1000.000000", "1000.000000"},
        {"25E-1", "2.500000", "2.500000"},
        {"1.5e+2", "150.000000", "150.000000"},
        {"0.0", "0.000000", "0.000000"},
        {"-0", "-0.000000", "-0.000000"},
        {"1.5abc", stof, stod},
        {"1.5 ", stof, stod},
        {"1 5", stof, stod},
        {"nan", stof, stod},
        {"NaN", stof, stod},
        {"inf", stof, stod},
        {"-Infinity", stof, stod},
        {"0x1p3", stof, stod},
        {"1.", "1.000000", "1.000000"},
        {"-.5", "-0.500000", "-0.500000"},
        {".", stof, stod},
        {"-.e1", stof, stod},
        {"1e", stof, stod},
        {"1e+", stof, stod},
        {"1,5", stof, stod},
        {"", stof, stod},
        {"-", stof, stod},
        {std::string("1.5\0", 4), stof, stod},
        // Beyond the type's range, or too small for it to hold.
        {"1e39", "out_of_range: Value out of range : 1e39", std::to_string(1e39)},
        {"-3.5e38", "out_of_range: Value out of range : -3.5e38", std::to_string(-3.5e38)},
        {"1e-50", "out_of_range: Value out of range : 1e-50", "0.000000"},
        {"1e309", "out_of_range: Value out of range : 1e309", "out_of_range: Value out of range : 1e309"},
        {"1e-400", "out_of_range: Value out of range : 1e-400", "out_of_range: Value out of range : 1e-400"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome<float>([&] { return realValue32(c.text); }), c.real32) << c.text;
        EXPECT_EQ(outcome<double>([&] { return realValue64(c.text); }), c.real64) << c.text;
    }
}

// The value converted, bit for bit (so that -0 is not 0), or what the conversion threw as "type: text".
template <class Real>
std::string bitsOf(const std::function<Real()>& convert) {
    using Bits = std::conditional_t<sizeof(Real) == 4, std::uint32_t, std::uint64_t>;
    try {
        return std::to_string(std::bit_cast<Bits>(convert()));
    } catch (const std::out_of_range& e) {
        return "out_of_range: " + failureText(e);
    }
}

// This overload turns a known constant into the bit string the converters must produce, so each
// expected value can be written as a literal or a numeric_limits value.
template <class Real>
std::string bitsOf(Real value) {
    return bitsOf<Real>([value] { return value; });
}

TEST(DecimalValueTest, ARealIsTheNearestValueOfItsTypeUnlessBeyondItOrRoundedToZero) {
    using Float = std::numeric_limits<float>;
    using Double = std::numeric_limits<double>;
    struct Case {
        std::string text;
        std::string real32;  // empty: refused as out of range
        std::string real64;
    };
    // Each text names its own rounding edge. Float's smallest subnormal is about 1.4013e-45, so
    // halfway is about 7.006e-46: "7.1e-46" rounds up to it, while "7e-46" rounds to zero and is
    // refused. For double the half point is about 2.47e-324, so "2.5e-324" is kept and "2e-324" is
    // refused. Float's maximum is about 3.40282347e38, and values above the halfway point to 2^128
    // (about 3.40282357e38), such as "3.4028236e38", are refused.
    const Case cases[] = {
        // Tiny before rounding, yet rounded to the smallest normal value.
        {"1.1754943e-38", bitsOf(Float::min()), bitsOf(1.1754943e-38)},
        {"2.2250738585072012e-308", "", bitsOf(Double::min())},
        {"2.2250738585072014e-308", "", bitsOf(Double::min())},
        // Subnormals, down to half the smallest one, which rounds to zero.
        {"1e-40", bitsOf(1e-40f), bitsOf(1e-40)},
        {"1.4e-45", bitsOf(Float::denorm_min()), bitsOf(1.4e-45)},
        {"7.1e-46", bitsOf(Float::denorm_min()), bitsOf(7.1e-46)},
        {"7e-46", "", bitsOf(7e-46)},
        {"1e-50", "", bitsOf(1e-50)},
        {"5e-324", "", bitsOf(Double::denorm_min())},
        {"2.5e-324", "", bitsOf(Double::denorm_min())},
        {"2e-324", "", ""},
        {"1e-400", "", ""},
        {"-1e-400", "", ""},
        {"0.00000000000000000000000000000000000000000000000000001", "", bitsOf(1e-53)},
        // Zero is zero at any exponent, with its sign.
        {"0", bitsOf(0.0f), bitsOf(0.0)},
        {"0.0", bitsOf(0.0f), bitsOf(0.0)},
        {"-0.0", bitsOf(-0.0f), bitsOf(-0.0)},
        {"0e-400", bitsOf(0.0f), bitsOf(0.0)},
        {"-000.000e999999", bitsOf(-0.0f), bitsOf(-0.0)},
        // Up to what rounds to the largest finite value.
        {"3.4028235e38", bitsOf(Float::max()), bitsOf(3.4028235e38)},
        {"-3.4028235e38", bitsOf(Float::lowest()), bitsOf(-3.4028235e38)},
        {"3.4028236e38", "", bitsOf(3.4028236e38)},
        {"3.5e38", "", bitsOf(3.5e38)},
        {"1.7976931348623157e308", "", bitsOf(Double::max())},
        {"1.7976931348623158e308", "", bitsOf(Double::max())},
        {"1.8e308", "", ""},
        {"-1.8e308", "", ""},
        // Rounded once: through a double this lands halfway between two floats, and then on 1.
        {"1.00000005960464477626", bitsOf(std::nextafter(1.0f, 2.0f)), bitsOf(1.00000005960464477626)},
    };
    for (const auto& c : cases) {
        // An empty expected string in the table stands for the refusal message built from the
        // case's own text.
        const auto expected = [&](const std::string& bits) {
            return bits.empty() ? "out_of_range: Value out of range : " + c.text : bits;
        };
        EXPECT_EQ(bitsOf<float>([&] { return realValue32(c.text); }), expected(c.real32)) << c.text;
        EXPECT_EQ(bitsOf<double>([&] { return realValue64(c.text); }), expected(c.real64)) << c.text;
    }
}

TEST(DecimalValueTest, TheRefusalRepeatsTheTextWhole) {
    // The text holds a NUL between "1" and "x", so a message built through a C string would lose
    // the "x".
    const std::string text("1\0x", 3);
    try {
        throwOutOfRange(text);
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(failureText(e), "Value out of range : " + text);
    }
}

}  // namespace
}  // namespace qor::config_server
