/*
 * Converts between JSON values and the scalar member types. Each reader first checks the value's
 * JSON type and throws ex_t naming the expected type, then narrows or copies the value. Each
 * writer sets the value directly, and strings are copied into the document's allocator.
 */
#include "json/Values.hpp"

#include <limits>

#include "json/Exception.hpp"

namespace json_dto {
namespace {

// Every unsigned member is first read as a 32-bit integer, then checked against its own width.
std::uint32_t readUnsigned(const rapidjson::Value& value) {
    // IsUint is false for negatives, fractions and numbers above 2^32-1, so -1 or 4294967296 is
    // refused here, before any width check.
    if (!value.IsUint()) {
        throw ex_t("value is not std::uint32_t");
    }
    return value.GetUint();
}

}  // namespace

void read_json_value(std::string& into, const rapidjson::Value& value) {
    if (!value.IsString()) {
        throw ex_t("value is not std::string");
    }
    // Taken with its length, so a text holding an escaped NUL is read whole.
    into.assign(value.GetString(), value.GetStringLength());
}

void read_json_value(bool& into, const rapidjson::Value& value) {
    if (!value.IsBool()) {
        throw ex_t("value is not bool");
    }
    into = value.GetBool();
}

void read_json_value(std::uint8_t& into, const rapidjson::Value& value) {
    const std::uint32_t number = readUnsigned(value);
    // For example, 300 passes the 32-bit read and then fails here as "value is out of uint8: 300".
    if (number > std::numeric_limits<std::uint8_t>::max()) {
        throw ex_t("value is out of uint8: " + std::to_string(number));
    }
    into = static_cast<std::uint8_t>(number);
}

void read_json_value(std::uint16_t& into, const rapidjson::Value& value) {
    const std::uint32_t number = readUnsigned(value);
    if (number > std::numeric_limits<std::uint16_t>::max()) {
        throw ex_t("value is out of uint16: " + std::to_string(number));
    }
    into = static_cast<std::uint16_t>(number);
}

void read_json_value(std::uint32_t& into, const rapidjson::Value& value) {
    into = readUnsigned(value);
}

void read_json_value(std::int32_t& into, const rapidjson::Value& value) {
    // IsInt holds only for integers from -2^31 to 2^31-1, so 2147483648 is refused.
    if (!value.IsInt()) {
        throw ex_t("value is not std::int32_t");
    }
    into = value.GetInt();
}

void read_json_value(double& into, const rapidjson::Value& value) {
    // An integer passes as well as a real and is converted by GetDouble; an integer above 2^53 may
    // lose precision.
    if (!value.IsNumber()) {
        throw ex_t("value is not double");
    }
    into = value.GetDouble();
}

void write_json_value(const std::string& from, rapidjson::Value& out, allocator_t& allocator) {
    // The length must fit RapidJSON's SizeType, or the cast below would cut it short.
    constexpr auto maxLength = std::numeric_limits<rapidjson::SizeType>::max();
    if (from.size() > maxLength) {
        throw ex_t("string length is too large: " + std::to_string(from.size()) + " (max is " +
                   std::to_string(maxLength) + ")");
    }
    // Copied with its length, so a NUL inside the text is kept and written as its escape.
    out.SetString(from.data(), static_cast<rapidjson::SizeType>(from.size()), allocator);
}

void write_json_value(bool from, rapidjson::Value& out, allocator_t&) {
    out.SetBool(from);
}

void write_json_value(std::uint8_t from, rapidjson::Value& out, allocator_t&) {
    // Narrow widths are widened to unsigned, so a uint8 is written as a number, not as a
    // character.
    out.SetUint(from);
}

void write_json_value(std::uint16_t from, rapidjson::Value& out, allocator_t&) {
    out.SetUint(from);
}

void write_json_value(std::uint32_t from, rapidjson::Value& out, allocator_t&) {
    out.SetUint(from);
}

void write_json_value(std::int32_t from, rapidjson::Value& out, allocator_t&) {
    out.SetInt(from);
}

void write_json_value(double from, rapidjson::Value& out, allocator_t&) {
    out.SetDouble(from);
}

}  // namespace json_dto
