/*
 * Declares the JSON records the service sends about a drive and its CAN link. Each top-level
 * record derives from MessageHeader and writes the header members first, then its own in
 * declaration order. CANInterface and Device have no header and are held as list elements by
 * ConnectConfiguration and Devices. Every member is marked mandatory.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/Members.hpp"
#include "msg/MessageHeader.hpp"

namespace qor::msg::config_server {

struct DevicePIDProfile : MessageHeader {
    // All five members are unsigned 32-bit, so both the gains and the time constants are whole
    // numbers here.
    std::uint32_t proportional = 0;
    std::uint32_t integral = 0;
    std::uint32_t derivative = 0;
    std::uint32_t integral_anti_windup_time_constant = 0;
    std::uint32_t derivative_filter_time_constant = 0;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        io& json_dto::mandatory("proportional", proportional) & json_dto::mandatory("integral", integral) &
            json_dto::mandatory("derivative", derivative) &
            json_dto::mandatory("integral_anti_windup_time_constant", integral_anti_windup_time_constant) &
            json_dto::mandatory("derivative_filter_time_constant", derivative_filter_time_constant);
    }
};

struct DeviceConfiguration : MessageHeader {
    // ratio is sent separately from the motor and shaft revolution pair, which holds the gear
    // ratio as two whole counts rather than as one quotient.
    std::uint32_t ratio = 0;
    std::uint32_t gear_ratio_motor_revolutions = 0;
    std::uint32_t gear_ratio_shaft_revolutions = 0;
    bool polarity = false;
    bool can_alim = false;
    bool can_io_alim = false;
    std::uint32_t wheel_diameter = 0;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        io& json_dto::mandatory("ratio", ratio) &
            json_dto::mandatory("gear_ratio_motor_revolutions", gear_ratio_motor_revolutions) &
            json_dto::mandatory("gear_ratio_shaft_revolutions", gear_ratio_shaft_revolutions) &
            json_dto::mandatory("polarity", polarity) & json_dto::mandatory("can_alim", can_alim) &
            json_dto::mandatory("can_io_alim", can_io_alim) &
            json_dto::mandatory("wheel_diameter", wheel_diameter);
    }
};

// Acceleration and deceleration give the speed before the time, the quick stop the time first.
struct VelocityMode : MessageHeader {
    std::uint32_t velocity_max_amount = 0;
    std::uint32_t velocity_min_amount = 0;
    std::uint32_t velocity_acceleration_delta_speed = 0;
    // Times are 16-bit and speeds 32-bit, so each delta time lies in 0 to 65535.
    std::uint16_t velocity_acceleration_delta_time = 0;
    std::uint32_t velocity_deceleration_delta_speed = 0;
    std::uint16_t velocity_deceleration_delta_time = 0;
    std::uint16_t velocity_quick_stop_delta_time = 0;
    std::uint32_t velocity_quick_stop_delta_speed = 0;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        io& json_dto::mandatory("velocity_max_amount", velocity_max_amount) &
            json_dto::mandatory("velocity_min_amount", velocity_min_amount) &
            json_dto::mandatory("velocity_acceleration_delta_speed", velocity_acceleration_delta_speed) &
            json_dto::mandatory("velocity_acceleration_delta_time", velocity_acceleration_delta_time) &
            json_dto::mandatory("velocity_deceleration_delta_speed", velocity_deceleration_delta_speed) &
            json_dto::mandatory("velocity_deceleration_delta_time", velocity_deceleration_delta_time) &
            json_dto::mandatory("velocity_quick_stop_delta_time", velocity_quick_stop_delta_time) &
            json_dto::mandatory("velocity_quick_stop_delta_speed", velocity_quick_stop_delta_speed);
    }
};

struct DeviceCANConfiguration : MessageHeader {
    std::uint32_t node_id = 0;
    // bit_timing and the three error codes are signed 32-bit, unlike the unsigned fields around
    // them. The two CAN ids differ in width: 32-bit for the emergency id and 16-bit for the sync
    // id.
    std::int32_t bit_timing = 0;
    bool rt_activated = false;
    std::uint16_t producer_time = 0;
    std::uint32_t can_id_emcy = 0;
    std::uint16_t can_id_sync = 0;
    std::int32_t communication_error_code = 0;
    std::int32_t emergency_error_code = 0;
    std::int32_t emergency_warning_code = 0;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        io& json_dto::mandatory("node_id", node_id) & json_dto::mandatory("bit_timing", bit_timing) &
            json_dto::mandatory("rt_activated", rt_activated) &
            json_dto::mandatory("producer_time", producer_time) &
            json_dto::mandatory("can_id_emcy", can_id_emcy) &
            json_dto::mandatory("can_id_sync", can_id_sync) &
            json_dto::mandatory("communication_error_code", communication_error_code) &
            json_dto::mandatory("emergency_error_code", emergency_error_code) &
            json_dto::mandatory("emergency_warning_code", emergency_warning_code);
    }
};

// One CAN interface of the host.
struct CANInterface {
    std::string can_device;
    std::uint32_t bitrate = 0;
    bool active = false;
    bool vcan = false;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("can_device", can_device) & json_dto::mandatory("bitrate", bitrate) &
            json_dto::mandatory("active", active) & json_dto::mandatory("vcan", vcan);
    }
};

struct ConnectConfiguration : MessageHeader {
    // Each interface in the list carries its own bitrate next to the record's single
    // current_can_interface and bitrate. node_id is one byte, 0 to 255, the same width as the node
    // id main exposes to loaded libraries.
    std::vector<CANInterface> interfaces;
    std::string current_can_interface;
    std::uint8_t node_id = 0;
    std::uint32_t bitrate = 0;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        io& json_dto::mandatory("interfaces", interfaces) &
            json_dto::mandatory("current_can_interface", current_can_interface) &
            json_dto::mandatory("node_id", node_id) & json_dto::mandatory("bitrate", bitrate);
    }
};

// One detected drive: its identity, then the texts that describe it.
struct Device {
    // The four identity numbers come before the texts, and the serial number travels twice: once
    // as a raw number and once as text.
    std::uint32_t vendor_id = 0;
    std::uint32_t product_code = 0;
    std::uint32_t revision_number = 0;
    std::uint32_t raw_serial_number = 0;
    std::string serial_number;
    std::string product_id;
    std::string product_ref;
    std::string sw_version;
    std::string hw_id;
    std::string thumbnail_name;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("vendor_id", vendor_id) & json_dto::mandatory("product_code", product_code) &
            json_dto::mandatory("revision_number", revision_number) &
            json_dto::mandatory("raw_serial_number", raw_serial_number) &
            json_dto::mandatory("serial_number", serial_number) &
            json_dto::mandatory("product_id", product_id) & json_dto::mandatory("product_ref", product_ref) &
            json_dto::mandatory("sw_version", sw_version) & json_dto::mandatory("hw_id", hw_id) &
            json_dto::mandatory("thumbnail_name", thumbnail_name);
    }
};

struct Devices : MessageHeader {
    // Elements are written without a header; only the enclosing record carries one.
    std::vector<Device> devices;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        io& json_dto::mandatory("devices", devices);
    }
};

}  // namespace qor::msg::config_server
