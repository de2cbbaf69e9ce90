/*
 * Checks that WebSocketHttpHeaders treats names without regard to case. Iteration runs in
 * case-insensitive order and keeps each name's spelling, `at` finds any spelling, and emplace
 * refuses a name already present in another case.
 */
#include "ws/WebSocketHttpHeaders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ws {
namespace {

TEST(WebSocketHttpHeadersTest, OrdersAndFindsNamesWithoutRegardToCase) {
    WebSocketHttpHeaders headers{{"upgrade", "websocket"}, {"Host", "h"}, {"X-b", "2"}, {"x-A", "1"}};
    std::vector<std::string> names;
    for (const auto& [name, value] : headers) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Host", "upgrade", "x-A", "X-b"}));
    EXPECT_EQ(headers.at("HOST"), "h");
    EXPECT_FALSE(headers.emplace("UPGRADE", "other").second);
}

}  // namespace
}  // namespace ws
