/*
 * Declares the record that sends the drive's safety set-up. SafetyConfiguration writes the header
 * and the brake-presence flag, then one STO, one SMS and one SBU as objects, and SDI, SLS, SLSa
 * and SBC entries as vectors, each possibly empty. Every function record except SafeBrakeUnlock
 * ends with an id whose type belongs to that function alone. Each id is read and written through
 * the SafetyFunctionName reader-writer instead of as a plain value.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "json/Members.hpp"
#include "msg/MessageHeader.hpp"
#include "msg/SafetyFunctionIds.hpp"

namespace qor::msg::config_server {

struct SafeTorqueOff {
    bool restart_acknowledge_behavior = false;
    std::uint32_t activate_sbc = 0;
    // Like every function id here, it starts value-initialised through {} and is written last,
    // after the function's own members.
    SafeTorqueOffId id{};

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("restart_acknowledge_behavior", restart_acknowledge_behavior) &
            json_dto::mandatory("activate_sbc", activate_sbc) &
            json_dto::mandatory(SafetyFunctionName{}, "id", id);
    }
};

struct SafeMaximumSpeed {
    // The negative maximum speed is held unsigned as well, with no sign of its own.
    std::uint32_t velocity_maximum_positive_u32 = 0;
    std::uint32_t velocity_maximum_negative_u32 = 0;
    // sto_error_reaction appears in SMS, SLS and SLSa, but not in SDI or SBC.
    bool sto_error_reaction = false;
    SafeMaximumSpeedId id{};

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("velocity_maximum_positive_u32", velocity_maximum_positive_u32) &
            json_dto::mandatory("velocity_maximum_negative_u32", velocity_maximum_negative_u32) &
            json_dto::mandatory("sto_error_reaction", sto_error_reaction) &
            json_dto::mandatory(SafetyFunctionName{}, "id", id);
    }
};

struct SafeDirection {
    // SDI has a single zero-velocity window and no error-reaction flag.
    std::uint32_t velocity_zero_window_u32 = 0;
    SafeDirectionId id{};

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("velocity_zero_window_u32", velocity_zero_window_u32) &
            json_dto::mandatory(SafetyFunctionName{}, "id", id);
    }
};

struct SafelyLimitedSpeed {
    // Both times are 16-bit, so at most 65535, while the velocity limit is 32-bit.
    std::uint16_t time_to_velocity_monitoring = 0;
    std::uint32_t velocity_limit_u32 = 0;
    std::uint16_t time_for_velocity_in_limits = 0;
    bool sto_error_reaction = false;
    SafelyLimitedSpeedId id{};

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("time_to_velocity_monitoring", time_to_velocity_monitoring) &
            json_dto::mandatory("velocity_limit_u32", velocity_limit_u32) &
            json_dto::mandatory("time_for_velocity_in_limits", time_for_velocity_in_limits) &
            json_dto::mandatory("sto_error_reaction", sto_error_reaction) &
            json_dto::mandatory(SafetyFunctionName{}, "id", id);
    }
};

// The positive triple, then the negative one: monitoring time, limit, in-limits time.
struct SafelyLimitedSpeedAsymmetric {
    std::uint16_t time_to_positive_velocity_monitoring = 0;
    std::uint32_t positive_velocity_limit_u32 = 0;
    std::uint16_t time_for_positive_velocity_in_limits = 0;
    std::uint16_t time_to_negative_velocity_monitoring = 0;
    std::uint32_t negative_velocity_limit_u32 = 0;
    std::uint16_t time_for_negative_velocity_in_limits = 0;
    bool sto_error_reaction = false;
    SafelyLimitedSpeedAsymmetricId id{};

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("time_to_positive_velocity_monitoring",
                                time_to_positive_velocity_monitoring) &
            json_dto::mandatory("positive_velocity_limit_u32", positive_velocity_limit_u32) &
            json_dto::mandatory("time_for_positive_velocity_in_limits",
                                time_for_positive_velocity_in_limits) &
            json_dto::mandatory("time_to_negative_velocity_monitoring",
                                time_to_negative_velocity_monitoring) &
            json_dto::mandatory("negative_velocity_limit_u32", negative_velocity_limit_u32) &
            json_dto::mandatory("time_for_negative_velocity_in_limits",
                                time_for_negative_velocity_in_limits) &
            json_dto::mandatory("sto_error_reaction", sto_error_reaction) &
            json_dto::mandatory(SafetyFunctionName{}, "id", id);
    }
};

struct SafeBrakeUnlock {
    // The only function record here without an id member.
    bool safe_brake_unlock = false;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("safe_brake_unlock", safe_brake_unlock);
    }
};

struct SafeBrakeControl {
    // A single 16-bit delay for each SBC entry, 0 to 65535.
    std::uint16_t brake_time_delay = 0;
    SafeBrakeControlId id{};

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("brake_time_delay", brake_time_delay) &
            json_dto::mandatory(SafetyFunctionName{}, "id", id);
    }
};

// The drive's safety functions and whether an external brake is fitted.
struct SafetyConfiguration : MessageHeader {
    bool external_brake_presence = false;
    SafeTorqueOff STO;
    SafeMaximumSpeed SMS;
    // Functions that may occur several times are vectors, written in element order; STO, SMS and
    // SBU occur exactly once.
    std::vector<SafeDirection> SDIs;
    std::vector<SafelyLimitedSpeed> SLSs;
    std::vector<SafelyLimitedSpeedAsymmetric> SLSas;
    SafeBrakeUnlock SBU;
    std::vector<SafeBrakeControl> SBCs;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        io& json_dto::mandatory("external_brake_presence", external_brake_presence) &
            json_dto::mandatory("STO", STO) & json_dto::mandatory("SMS", SMS) &
            json_dto::mandatory("SDIs", SDIs) & json_dto::mandatory("SLSs", SLSs) &
            json_dto::mandatory("SLSas", SLSas) & json_dto::mandatory("SBU", SBU) &
            json_dto::mandatory("SBCs", SBCs);
    }
};

}  // namespace qor::msg::config_server
