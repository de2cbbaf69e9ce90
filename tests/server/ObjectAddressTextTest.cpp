#include "server/ObjectAddressText.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qor::config_server {
namespace {

// The address named, or what the reading threw as "type: text".
std::string outcome(const std::string& text) {
    try {
        return std::to_string(objectAddressOf(text));
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    }
}

TEST(ObjectAddressTextTest, AnAddressIsThePrefixAndExactlyEightHexadecimalDigits) {
    const std::string refused = "invalid_argument: Invalid hex string format";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        // The length byte is cleared whatever it says.
        {"0x10170010", std::to_string(0x10170000)},
        {"0X10170010", std::to_string(0x10170000)},
        {"0x101700FF", std::to_string(0x10170000)},
        {"0xabCDef01", std::to_string(0xABCDEF00)},
        {"0x00000000", "0"},
        {"0xFFFFFFFF", std::to_string(0xFFFFFF00)},
        // Another length, or another character anywhere, names another object or none.
        {"0x1017001", refused},
        {"0x110170010", refused},
        {"0x10170010 ", refused},
        {" 0x10170010", refused},
        {"0x1017001\n", refused},
        {"0x1017zz10", refused},
        {"0x+1017001", refused},
        {"0x-1017001", refused},
        {"0x 1017001", refused},
        {"0x0x101700", refused},
        {"0x1017001g", refused},
        {std::string("0x1017001\0", 10), refused},
        {std::string("0x\xEF\xBC\x91") + "01700", refused},  // a full-width digit one
        {"1x10170010", refused},
        {"00x1017001", refused},
        {"x010170010", refused},
        {"0y10170010", refused},
        {"0x", refused},
        {"", refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(c.text), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace qor::config_server
