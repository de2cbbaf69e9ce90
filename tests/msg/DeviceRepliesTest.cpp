/*
 * Checks that json_dto::to_json writes each device reply as the text testHeaderText gives for the
 * same event name, followed by the reply's members in a fixed order. Nested arrays of interface
 * and device objects are written element by element. Each case compares the whole written text
 * with an expected string, so a change in member order, key name or number format breaks the
 * match. Empty lists are covered too, and they must still write their key with [].
 */
#include "msg/DeviceReplies.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHeader.hpp"
#include "json/Document.hpp"

namespace {

using namespace qor::msg::config_server;

// One serialised reply and the exact text it must equal.
struct WriteCase {
    std::string written;
    std::string expected;
};

// Booleans are written as true and false, and strings are quoted. The full and the empty
// ConnectConfiguration cases write the same set of keys.
TEST(DeviceRepliesTest, WritesTheHeaderThenEveryMemberInOrder) {
    // testHeaderText stops before a closing brace, so each expected body starts with a comma. The
    // values 4294967295 and 2147483776 and the negative bit_timing -1 check that each member keeps
    // its signedness and its full 32-bit range in the output.
    const std::vector<WriteCase> cases = {
        {json_dto::to_json(DevicePIDProfile{testHeader("devices.getPIDProfile"), 1, 2, 3, 4, 4294967295u}),
         testHeaderText("devices.getPIDProfile") +
             R"(,"proportional":1,"integral":2,"derivative":3,"integral_anti_windup_time_constant":4,)"
             R"("derivative_filter_time_constant":4294967295})"},
        {json_dto::to_json(
             DeviceConfiguration{testHeader("devices.getConfiguration"), 10, 3, 1, true, false, true, 125}),
         testHeaderText("devices.getConfiguration") +
             R"(,"ratio":10,"gear_ratio_motor_revolutions":3,"gear_ratio_shaft_revolutions":1,)"
             R"("polarity":true,"can_alim":false,"can_io_alim":true,"wheel_diameter":125})"},
        {json_dto::to_json(VelocityMode{testHeader("devices.getVelocityMode"), 1, 2, 3, 4, 5, 6, 7, 8}),
         testHeaderText("devices.getVelocityMode") +
             R"(,"velocity_max_amount":1,"velocity_min_amount":2,"velocity_acceleration_delta_speed":3,)"
             R"("velocity_acceleration_delta_time":4,"velocity_deceleration_delta_speed":5,)"
             R"("velocity_deceleration_delta_time":6,"velocity_quick_stop_delta_time":7,)"
             R"("velocity_quick_stop_delta_speed":8})"},
        {json_dto::to_json(DeviceCANConfiguration{testHeader("devices.getCANConfiguration"), 200, -1, true,
                                                  100, 2147483776u, 128, 0, 1, 2}),
         testHeaderText("devices.getCANConfiguration") +
             R"(,"node_id":200,"bit_timing":-1,"rt_activated":true,"producer_time":100,"can_id_emcy":2147483776,)"
             R"("can_id_sync":128,"communication_error_code":0,"emergency_error_code":1,"emergency_warning_code":2})"},
        {json_dto::to_json(
             ConnectConfiguration{testHeader("devices.getConnectConfiguration"),
                                  {{"can0", 1000000, true, false}, {"vcan0", 500000, false, true}},
                                  "can0",
                                  200,
                                  1000000}),
         testHeaderText("devices.getConnectConfiguration") +
             R"(,"interfaces":[{"can_device":"can0","bitrate":1000000,"active":true,"vcan":false},)"
             R"({"can_device":"vcan0","bitrate":500000,"active":false,"vcan":true}],)"
             R"("current_can_interface":"can0","node_id":200,"bitrate":1000000})"},
        {json_dto::to_json(ConnectConfiguration{testHeader("devices.getConnectConfiguration"), {}, "", 0, 0}),
         testHeaderText("devices.getConnectConfiguration") +
             R"(,"interfaces":[],"current_can_interface":"","node_id":0,"bitrate":0})"},
        {json_dto::to_json(
             Devices{testHeader("devices"),
                     {{1, 2, 3, 4294967295u, "4294967295", "RVQ-1", "V-1", "1.2", "H1A", "rvq.png"}}}),
         testHeaderText("devices") +
             R"(,"devices":[{"vendor_id":1,"product_code":2,"revision_number":3,"raw_serial_number":4294967295,)"
             R"("serial_number":"4294967295","product_id":"RVQ-1","product_ref":"V-1","sw_version":"1.2",)"
             R"("hw_id":"H1A","thumbnail_name":"rvq.png"}]})"},
        {json_dto::to_json(Devices{testHeader("devices"), {}}),
         testHeaderText("devices") + R"(,"devices":[]})"},
    };
    // Cases carry no label, so a failure message shows the two texts themselves.
    for (const WriteCase& c : cases) {
        EXPECT_EQ(c.written, c.expected);
    }
}

}  // namespace
