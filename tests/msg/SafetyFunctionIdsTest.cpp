/*
 * Checks safetyFunctionName for each id type: the name is the prefix plus the position counted
 * from one, and any position past the type's last name gives that last name. STO and SMS have one
 * name, SDI two, SBC three, and SLS and SLSa eight.
 */
#include "msg/SafetyFunctionIds.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace qor::msg::config_server;

struct NameCase {
    std::string name;
    std::string expected;
};

TEST(SafetyFunctionIdsTest, PositionsBeyondTheDrivesFunctionsTakeTheLastName) {
    const std::vector<NameCase> cases = {
        {safetyFunctionName(SafeTorqueOffId{0}), "STO1"},
        {safetyFunctionName(SafeTorqueOffId{4294967295u}), "STO1"},
        {safetyFunctionName(SafeMaximumSpeedId{0}), "SMS1"},
        {safetyFunctionName(SafeMaximumSpeedId{3}), "SMS1"},
        {safetyFunctionName(SafeDirectionId{0}), "SDI1"},
        {safetyFunctionName(SafeDirectionId{1}), "SDI2"},
        {safetyFunctionName(SafeDirectionId{5}), "SDI2"},
        {safetyFunctionName(SafelyLimitedSpeedId{0}), "SLS1"},
        {safetyFunctionName(SafelyLimitedSpeedId{6}), "SLS7"},
        {safetyFunctionName(SafelyLimitedSpeedId{7}), "SLS8"},
        {safetyFunctionName(SafelyLimitedSpeedId{100}), "SLS8"},
        {safetyFunctionName(SafelyLimitedSpeedId{4294967295u}), "SLS8"},
        {safetyFunctionName(SafelyLimitedSpeedAsymmetricId{0}), "SLSa1"},
        {safetyFunctionName(SafelyLimitedSpeedAsymmetricId{6}), "SLSa7"},
        {safetyFunctionName(SafelyLimitedSpeedAsymmetricId{7}), "SLSa8"},
        {safetyFunctionName(SafelyLimitedSpeedAsymmetricId{4294967295u}), "SLSa8"},
        {safetyFunctionName(SafeBrakeControlId{0}), "SBC1"},
        {safetyFunctionName(SafeBrakeControlId{1}), "SBC2"},
        {safetyFunctionName(SafeBrakeControlId{2}), "SBC3"},
        {safetyFunctionName(SafeBrakeControlId{9}), "SBC3"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(c.name, c.expected);
    }
}

}  // namespace
