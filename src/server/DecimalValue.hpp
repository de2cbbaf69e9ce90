#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace qor::config_server {

// Value texts of numeric fields and objects, each one decimal number and nothing else. An integer is
// blanks, one sign, then digits up to the end of the text: a text that is not fails as the conversion
// does, with std::invalid_argument of its name ("stoi" up to 32 signed bits, "stol" beyond, "stoul"
// unsigned). A real is blanks, one sign, digits with a point before, among or after them, then an
// optional exponent ("stof", "stod"). A number that does not fit its field, even beyond the conversion's own
// range, is refused with std::out_of_range "Value out of range : <text>" rather than narrowed. A real is
// taken as the nearest value of its type, subnormals included; it does not fit when that value is beyond
// the type's largest finite value, or zero for a number that is not.
std::uint64_t unsignedDecimal(const std::string& text, std::uint64_t max);
std::int64_t signedDecimal(const std::string& text, std::int64_t min, std::int64_t max,
                           const char* conversion);
float realValue32(const std::string& text);
double realValue64(const std::string& text);

template <class T>
T decimalValue(const std::string& text) {
    using Limits = std::numeric_limits<T>;
    if constexpr (std::is_signed_v<T>) {
        constexpr const char* conversion = sizeof(T) <= sizeof(std::int32_t) ? "stoi" : "stol";
        return static_cast<T>(signedDecimal(text, Limits::min(), Limits::max(), conversion));
    } else {
        return static_cast<T>(unsignedDecimal(text, Limits::max()));
    }
}

// The refusal of a value text that does not fit its field; it repeats the text whole.
[[noreturn]] void throwOutOfRange(const std::string& text);

}  // namespace qor::config_server
