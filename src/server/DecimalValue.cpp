#include "server/DecimalValue.hpp"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>

#include "server/WholeText.hpp"

namespace qor::config_server {

namespace {

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The position after the blanks and the one sign that the standard conversions accept before a number.
std::size_t afterSign(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    return at;
}

// The position after the digits from at on; at itself when there are none.
std::size_t afterDigits(const std::string& text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    return at;
}

bool isInteger(const std::string& text) {
    const std::size_t digits = afterSign(text);
    const std::size_t end = afterDigits(text, digits);
    return end > digits && end == text.size();
}

// Digits on at least one side of the point: "2.5", ".5" and "2." are numbers, "." is not.
bool isReal(const std::string& text) {
    const std::size_t whole = afterSign(text);
    std::size_t at = afterDigits(text, whole);
    bool hasDigits = at > whole;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction = at + 1;
        at = afterDigits(text, fraction);
        hasDigits = hasDigits || at > fraction;
    }
    if (!hasDigits) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        at = afterDigits(text, exponent);
        if (at == exponent) {
            return false;
        }
    }
    return at == text.size();
}

bool isNegative(const std::string& text) {
    const std::size_t sign = afterSign(text);
    return sign > 0 && text[sign - 1] == '-';
}

// The conversion of a text already known to be one number: only its range can fail it.
template <class Convert>
auto inRange(const std::string& text, Convert convert) {
    try {
        return convert(text);
    } catch (const std::out_of_range&) {
        throwOutOfRange(text);
    }
}

// A significand with a digit other than zero: such a number is not zero, whatever its exponent.
bool hasNonZeroSignificand(const std::string& text) {
    for (const char c : text) {
        if (c == 'e' || c == 'E') {
            return false;
        }
        if (c >= '1' && c <= '9') {
            return true;
        }
    }
    return false;
}

// The nearest value of the type, converted straight to it so that it is rounded once. The standard
// conversions also report a range error for a result that was tiny before rounding, though the type holds
// it (the smallest normal value, the subnormals), so only the result tells: beyond the largest finite
// value it is infinite, and a number that is not zero may have come out as zero.
template <class Convert>
auto realValue(const std::string& text, const char* conversion, Convert convert) {
    if (!isReal(text)) {
        throw std::invalid_argument(conversion);
    }
    const auto value = convert(text.c_str());
    if (std::isinf(value) || (value == 0 && hasNonZeroSignificand(text))) {
        throwOutOfRange(text);
    }
    return value;
}

}  // namespace

void throwOutOfRange(const std::string& text) {
    throw WholeTextError<std::out_of_range>("Value out of range : " + text);
}

// The unsigned conversion accepts a sign and negates the value; a negative text fits no unsigned field.
std::uint64_t unsignedDecimal(const std::string& text, std::uint64_t max) {
    if (!isInteger(text)) {
        throw std::invalid_argument("stoul");
    }
    const unsigned long long value = inRange(text, [](const std::string& t) { return std::stoull(t); });
    if (value > max || (isNegative(text) && value != 0)) {
        throwOutOfRange(text);
    }
    return value;
}

std::int64_t signedDecimal(const std::string& text, std::int64_t min, std::int64_t max,
                           const char* conversion) {
    if (!isInteger(text)) {
        throw std::invalid_argument(conversion);
    }
    const long long value = inRange(text, [](const std::string& t) { return std::stoll(t); });
    if (value < min || value > max) {
        throwOutOfRange(text);
    }
    return value;
}

float realValue32(const std::string& text) {
    return realValue(text, "stof", [](const char* number) { return std::strtof(number, nullptr); });
}

double realValue64(const std::string& text) {
    return realValue(text, "stod", [](const char* number) { return std::strtod(number, nullptr); });
}

}  // namespace qor::config_server
