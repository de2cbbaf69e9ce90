#pragma once

#include <cstdint>
#include <vector>

#include "msg/Events.hpp"
#include "qor/gxlcore/ISafeMotionService.hpp"

namespace qor::config_server {

// How many functions of each kind the drive has; the core numbers them from 1.
inline constexpr std::uint32_t SBC_COUNT = 3;
inline constexpr std::uint32_t SDI_COUNT = 2;
inline constexpr std::uint32_t SLS_COUNT = 8;
inline constexpr std::uint32_t SLSA_COUNT = 8;

// A safety configuration as the core writes it. Each list holds the functions from number 1 on.
struct SafetyConfigurationRecords {
    qor::gxlcore::ISafeMotionService::STOParameters sto;
    qor::gxlcore::ISafeMotionService::SMSParameters sms;
    std::vector<std::uint32_t> sdiVelocityZeroWindows;
    std::vector<qor::gxlcore::ISafeMotionService::SLSParameters> slss;
    std::vector<qor::gxlcore::ISafeMotionService::SLSaParameters> slsas;
    bool externalBrakePresence = false;
};

// Reads and checks every part of an apply whose keys are all present, so that a bad part is refused
// before anything reaches the drive. A refusal names where the fault is ("SLSs[1].velocity_limit_u32"):
// a number that is not whole or does not fit its field, judged as the client wrote it, or the brake
// presence text, with std::out_of_range "Value out of range : <where> = <text as sent>"; a part that is not
// one JSON value, of the wrong shape (null included), a value of the wrong JSON type or a member left out
// with std::invalid_argument "<where>: " and the JSON library's text; more functions than the drive has
// with std::runtime_error "Invalid number of safety functions". The "SBCs" part is not read.
SafetyConfigurationRecords readSafetyConfiguration(
    const std::vector<msg::config_server::EventParameter>& parameters);

}  // namespace qor::config_server
