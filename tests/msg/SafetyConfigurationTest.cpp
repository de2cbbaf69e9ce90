/*
 * Checks the JSON written for a SafetyConfiguration reply: the header text first, then every
 * safety group in a fixed order. Each group's id is turned into a name by safetyFunctionName and
 * written as that object's last member. Lists write their elements in order, and a configuration
 * left unfilled still writes every group.
 */
#include "msg/SafetyConfiguration.hpp"

#include <string>

#include <gtest/gtest.h>

#include "TestHeader.hpp"
#include "json/Document.hpp"

namespace {

using namespace qor::msg::config_server;

TEST(SafetyConfigurationTest, WritesEveryGroupWithItsIdNameLast) {
    SafetyConfiguration configuration;
    // The header is the base part, so assigning through a MessageHeader reference fills only those
    // members and leaves the safety groups to be set below.
    static_cast<MessageHeader&>(configuration) = testHeader("devices.getSafetyConfiguration");
    configuration.external_brake_presence = true;
    configuration.STO = {true, 1, SafeTorqueOffId{5}};
    // 2147483648 lies above the int range and is written unchanged, as an unsigned number.
    configuration.SMS = {3000, 2147483648u, false, SafeMaximumSpeedId{0}};
    // Ids are named by position plus one, up to the last name available, so SafeDirectionId 5 also
    // comes out as SDI2.
    configuration.SDIs = {{10, SafeDirectionId{0}}, {11, SafeDirectionId{5}}};
    configuration.SLSs = {{1, 2, 3, true, SafelyLimitedSpeedId{6}},
                          {4, 5, 6, false, SafelyLimitedSpeedId{7}}};
    configuration.SLSas = {{1, 2, 3, 4, 5, 6, true, SafelyLimitedSpeedAsymmetricId{0}}};
    configuration.SBU = {true};
    // Likewise, SafeBrakeControlId 1 becomes SBC2, and 9 is capped at SBC3.
    configuration.SBCs = {{100, SafeBrakeControlId{1}}, {200, SafeBrakeControlId{9}}};
    EXPECT_EQ(
        json_dto::to_json(configuration),
        testHeaderText("devices.getSafetyConfiguration") +
            R"(,"external_brake_presence":true,)"
            R"("STO":{"restart_acknowledge_behavior":true,"activate_sbc":1,"id":"STO1"},)"
            R"("SMS":{"velocity_maximum_positive_u32":3000,"velocity_maximum_negative_u32":2147483648,)"
            R"("sto_error_reaction":false,"id":"SMS1"},)"
            R"("SDIs":[{"velocity_zero_window_u32":10,"id":"SDI1"},{"velocity_zero_window_u32":11,"id":"SDI2"}],)"
            R"("SLSs":[{"time_to_velocity_monitoring":1,"velocity_limit_u32":2,"time_for_velocity_in_limits":3,)"
            R"("sto_error_reaction":true,"id":"SLS7"},{"time_to_velocity_monitoring":4,"velocity_limit_u32":5,)"
            R"("time_for_velocity_in_limits":6,"sto_error_reaction":false,"id":"SLS8"}],)"
            R"("SLSas":[{"time_to_positive_velocity_monitoring":1,"positive_velocity_limit_u32":2,)"
            R"("time_for_positive_velocity_in_limits":3,"time_to_negative_velocity_monitoring":4,)"
            R"("negative_velocity_limit_u32":5,"time_for_negative_velocity_in_limits":6,"sto_error_reaction":true,)"
            R"("id":"SLSa1"}],)"
            R"("SBU":{"safe_brake_unlock":true},)"
            R"("SBCs":[{"brake_time_delay":100,"id":"SBC2"},{"brake_time_delay":200,"id":"SBC3"}]})");
}

// Default-constructed values write false and zeros. The single groups STO and SMS still carry the
// ids STO1 and SMS1, and the empty lists appear as [].
TEST(SafetyConfigurationTest, EmptyListsStillCarryTheGroups) {
    SafetyConfiguration configuration;
    static_cast<MessageHeader&>(configuration) = testHeader("devices.getSafetyConfiguration");
    EXPECT_EQ(json_dto::to_json(configuration),
              testHeaderText("devices.getSafetyConfiguration") +
                  R"(,"external_brake_presence":false,)"
                  R"("STO":{"restart_acknowledge_behavior":false,"activate_sbc":0,"id":"STO1"},)"
                  R"("SMS":{"velocity_maximum_positive_u32":0,"velocity_maximum_negative_u32":0,)"
                  R"("sto_error_reaction":false,"id":"SMS1"},"SDIs":[],"SLSs":[],"SLSas":[],)"
                  R"("SBU":{"safe_brake_unlock":false},"SBCs":[]})");
}

}  // namespace
