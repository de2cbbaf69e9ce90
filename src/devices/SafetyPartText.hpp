#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace qor::config_server {

// One JSON part of a safety configuration apply ("SMS", "SLSs", ...), read so that a number can be judged
// by what the client wrote rather than by a double rounded from it: a number with a fraction or an
// exponent is kept as the text it was written as.
//
// The whole text must be one JSON value, blanks around it allowed. A text holding U+0000 fails with
// std::invalid_argument "<key>: unexpected U+0000 at offset <n>" (the JSON library would end the text
// there); a number too large for a double with std::out_of_range "Value out of range : <where> = <number>",
// <where> the key with the element positions and member names that lead to it ("SLSs[1].velocity_limit_u32");
// any other fault with the library's own exception.
nlohmann::json parseSafetyPart(const std::string& text, const std::string& key);

// Whether a value of a parsed part is a number, and its JSON type's name, a kept number text included.
bool isNumber(const nlohmann::json& value);
std::string typeName(const nlohmann::json& value);

// A number of a parsed part as the client wrote it.
std::string numberText(const nlohmann::json& value);

// The number when it is a whole number from 0 to max: "500", "500.0" and "5e2" are 500; "0.5", "1e-400"
// and "-1" are none.
std::optional<std::uint64_t> wholeNumber(const nlohmann::json& value, std::uint64_t max);

}  // namespace qor::config_server
