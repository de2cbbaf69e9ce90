/*
 * Checks the exact shape of an address text before converting it, so only ten-character "0x" texts
 * reach the hex conversion.
 */
#include "server/ObjectAddressText.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <stdexcept>

#include "server/Tools.hpp"

namespace qor::config_server {

namespace {

constexpr std::size_t PREFIX_LENGTH = 2;
constexpr std::size_t DIGIT_COUNT = 8;

bool isHexDigit(char c) {
    // The cast to unsigned char keeps negative char values out of std::isxdigit, where they are
    // undefined.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

qor::gxlcore::ObjectAddress objectAddressOf(const std::string& text) {
    const bool wellFormed = text.size() == PREFIX_LENGTH + DIGIT_COUNT && text[0] == '0' &&
                            (text[1] == 'x' || text[1] == 'X') &&
                            std::all_of(text.begin() + PREFIX_LENGTH, text.end(), isHexDigit);
    if (!wellFormed) {
        throw std::invalid_argument("Invalid hex string format");
    }
    // The last two digits become "00" before conversion, so "0x60400010" gives 0x60400000.
    return Tools::hexStringToUint32(Tools::removeSizeFromAddress(text));
}

}  // namespace qor::config_server
