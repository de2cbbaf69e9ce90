#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace qor::config_server {

// Decimal value texts for integer fields. A value that converts but does not fit its field is refused
// with std::out_of_range "Value out of range : <text>" rather than written as its low bits. A text that
// is no number, or beyond the conversion's own range, fails as the conversion does ("stoi", "stoul").
std::uint64_t unsignedDecimal(const std::string& text, std::uint64_t max);
std::int32_t signedDecimal(const std::string& text, std::int32_t min, std::int32_t max);

template <class T>
T decimalValue(const std::string& text) {
    using Limits = std::numeric_limits<T>;
    if constexpr (std::is_signed_v<T>) {
        static_assert(sizeof(T) <= sizeof(std::int32_t), "signed texts convert as int");
        return static_cast<T>(signedDecimal(text, Limits::min(), Limits::max()));
    } else {
        return static_cast<T>(unsignedDecimal(text, Limits::max()));
    }
}

// The refusal of a value text that does not fit its field.
[[noreturn]] void throwOutOfRange(const std::string& text);

}  // namespace qor::config_server
