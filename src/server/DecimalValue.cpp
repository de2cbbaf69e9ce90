#include "server/DecimalValue.hpp"

#include <cctype>
#include <stdexcept>

namespace qor::config_server {

namespace {

bool isNegative(const std::string& text) {
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            return c == '-';
        }
    }
    return false;
}

}  // namespace

void throwOutOfRange(const std::string& text) {
    throw std::out_of_range("Value out of range : " + text);
}

// The unsigned conversion accepts a sign and negates the value; a negative text fits no unsigned field.
std::uint64_t unsignedDecimal(const std::string& text, std::uint64_t max) {
    const unsigned long value = std::stoul(text);
    if (value > max || (isNegative(text) && value != 0)) {
        throwOutOfRange(text);
    }
    return value;
}

std::int32_t signedDecimal(const std::string& text, std::int32_t min, std::int32_t max) {
    const int value = std::stoi(text);
    if (value < min || value > max) {
        throwOutOfRange(text);
    }
    return value;
}

}  // namespace qor::config_server
