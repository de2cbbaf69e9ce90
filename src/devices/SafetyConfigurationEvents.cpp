#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "devices/DevicesHandler.hpp"
#include "devices/WriteEvent.hpp"
#include "msg/SafetyConfiguration.hpp"
#include "server/CoreCall.hpp"
#include "server/Sleep.hpp"

// The drive's safety functions (STO, SMS, SDI, SLS, SLSa, SBC) and its external brake.
namespace qor::config_server {

using msg::config_server::Event;
using msg::config_server::EventParameter;
using NMTCommand = qor::gxlcore::INMTService::NMTCommand;
using namespace std::chrono_literals;

namespace {

namespace reply = msg::config_server;
using nlohmann::json;
using Parameters = std::vector<EventParameter>;
using Safety = qor::gxlcore::ISafeMotionService;

// How many functions of each kind the drive has; the core numbers them from 1.
constexpr std::uint32_t SBC_COUNT = 3;
constexpr std::uint32_t SDI_COUNT = 2;
constexpr std::uint32_t SLS_COUNT = 8;
constexpr std::uint32_t SLSA_COUNT = 8;

constexpr const char* SAFETY_KEYS[] = {
    "STO", "SMS", "SDIs", "SLSs", "SLSas", "SBCs", "external_brake_presence"};

const std::string& valueOf(const Parameters& parameters, const char* key) {
    return parameters[static_cast<std::size_t>(findIndex(parameters, key))].value;
}

json parsePart(const Parameters& parameters, const char* key) {
    return json::parse(valueOf(parameters, key));
}

// A part as far as it parses, for the checks before the first write; one that does not parse is left
// to fail where it is written.
json parsedLeniently(const Parameters& parameters, const char* key) {
    return json::parse(valueOf(parameters, key), nullptr, false);
}

// Whether a JSON number is whole and within 0 to max. A bool, or a JSON type that is no number, is left
// to the library's conversion.
bool fitsUnsigned(const json& value, std::uint64_t max) {
    switch (value.type()) {
        case json::value_t::number_unsigned:
            return value.get<std::uint64_t>() <= max;
        case json::value_t::number_integer: {
            const auto number = value.get<std::int64_t>();
            return number >= 0 && static_cast<std::uint64_t>(number) <= max;
        }
        case json::value_t::number_float: {
            const auto number = value.get<double>();
            return number >= 0 && number <= static_cast<double>(max) && std::trunc(number) == number;
        }
        default:
            return true;
    }
}

// A number for an unsigned field is refused unless it fits: cut to its low bits, a negative limit would
// become no limit at all. A bool reads as 0 or 1; any other JSON type fails with the library's type error.
template <class T>
T integerValue(const char* key, const json& value) {
    static_assert(std::is_unsigned_v<T> && sizeof(T) <= sizeof(std::uint32_t));
    if (!fitsUnsigned(value, std::numeric_limits<T>::max())) {
        throw std::out_of_range(fmt::format("Value out of range : {} = {}", key, value.dump()));
    }
    return value.get<T>();
}

// Reads a member into its field. A missing key reads as null, which no field type accepts.
struct ReadMember {
    template <class T>
    void operator()(json& object, const char* key, T& field) const {
        if constexpr (std::is_same_v<T, bool>) {
            field = object[key].get<bool>();
        } else {
            field = integerValue<T>(key, object[key]);
        }
    }
};

// Checks only that a member that is a number fits its field; a missing member or one of another type is
// left to fail where it is read.
struct CheckMember {
    template <class T>
    void operator()(json& object, const char* key, T& field) const {
        if constexpr (!std::is_same_v<T, bool>) {
            if (object.is_object()) {
                const auto member = object.find(key);
                if (member != object.end() && member->is_number()) {
                    field = integerValue<T>(key, *member);
                }
            }
        }
    }
};

// The members of each part in reading order, each taken or only checked by the member reader.
template <class Member>
Safety::STOParameters readSTO(json& part, const Member& member) {
    Safety::STOParameters parameters;
    member(part, "activate_sbc", parameters.activateSbc);
    member(part, "restart_acknowledge_behavior", parameters.restartAcknowledgeBehavior);
    return parameters;
}

template <class Member>
Safety::SMSParameters readSMS(json& part, const Member& member) {
    Safety::SMSParameters parameters;
    member(part, "velocity_maximum_negative_u32", parameters.velocityMaximumNegative);
    member(part, "velocity_maximum_positive_u32", parameters.velocityMaximumPositive);
    member(part, "sto_error_reaction", parameters.stoErrorReaction);
    return parameters;
}

template <class Member>
std::uint32_t readSDI(json& element, const Member& member) {
    std::uint32_t velocityZeroWindow = 0;
    member(element, "velocity_zero_window_u32", velocityZeroWindow);
    return velocityZeroWindow;
}

template <class Member>
Safety::SLSParameters readSLS(json& element, const Member& member) {
    Safety::SLSParameters parameters;
    member(element, "time_to_velocity_monitoring", parameters.timeToVelocityMonitoring);
    member(element, "time_for_velocity_in_limits", parameters.timeForVelocityInLimits);
    member(element, "velocity_limit_u32", parameters.velocityLimit);
    member(element, "sto_error_reaction", parameters.stoErrorReaction);
    return parameters;
}

template <class Member>
Safety::SLSaParameters readSLSa(json& element, const Member& member) {
    Safety::SLSaParameters parameters;
    member(element, "positive_velocity_limit_u32", parameters.positiveVelocityLimit);
    member(element, "negative_velocity_limit_u32", parameters.negativeVelocityLimit);
    member(element, "time_to_negative_velocity_monitoring", parameters.timeToNegativeVelocityMonitoring);
    member(element, "time_for_positive_velocity_in_limits", parameters.timeForPositiveVelocityInLimits);
    member(element, "time_to_positive_velocity_monitoring", parameters.timeToPositiveVelocityMonitoring);
    member(element, "time_for_negative_velocity_in_limits", parameters.timeForNegativeVelocityInLimits);
    member(element, "sto_error_reaction", parameters.stoErrorReaction);
    return parameters;
}

// Each element of a list part with the number of the function it writes. A part that is no array
// fails at its first element, if it has one.
template <class Write>
void forEachFunction(json& list, Write write) {
    for (std::size_t position = 0; position < list.size(); ++position) {
        write(list[position], static_cast<std::uint32_t>(position + 1));
    }
}

// A list longer than the drive's functions would have its first elements written before the drive
// refuses the next one. A part that does not parse as an array is left to fail where it is read.
void checkFunctionCounts(const Parameters& parameters) {
    const auto tooLong = [&](const char* key, std::size_t count) {
        const json list = parsedLeniently(parameters, key);
        return list.is_array() && list.size() > count;
    };
    if (tooLong("SDIs", SDI_COUNT) || tooLong("SLSs", SLS_COUNT) || tooLong("SLSas", SLSA_COUNT)) {
        throw std::runtime_error("Invalid number of safety functions");
    }
}

// The elements of a part that parses as an array; none for any other part. Moved, never copied: the
// library copies nested values recursively.
json arrayElements(json part) {
    if (!part.is_array()) {
        return json::array();
    }
    return part;
}

// A number that does not fit its field is refused before the first write, in every part.
void checkValueRanges(const Parameters& parameters) {
    const CheckMember check;
    json part = parsedLeniently(parameters, "STO");
    readSTO(part, check);
    part = parsedLeniently(parameters, "SMS");
    readSMS(part, check);
    for (json& element : arrayElements(parsedLeniently(parameters, "SDIs"))) {
        readSDI(element, check);
    }
    for (json& element : arrayElements(parsedLeniently(parameters, "SLSs"))) {
        readSLS(element, check);
    }
    for (json& element : arrayElements(parsedLeniently(parameters, "SLSas"))) {
        readSLSa(element, check);
    }
}

void writeSTO(qor::gxlcore::IService& core, json part) {
    checkStatus(core.setSTOParameters(1, readSTO(part, ReadMember{})));
}

void writeSMS(qor::gxlcore::IService& core, json part) {
    checkStatus(core.setSMSParameters(1, readSMS(part, ReadMember{})));
}

void writeSDIs(qor::gxlcore::IService& core, json part) {
    forEachFunction(part, [&](json& element, std::uint32_t number) {
        checkStatus(core.setSDIParameters(number, readSDI(element, ReadMember{})));
    });
}

void writeSLSs(qor::gxlcore::IService& core, json part) {
    forEachFunction(part, [&](json& element, std::uint32_t number) {
        checkStatus(core.setSLSParameters(number, readSLS(element, ReadMember{})));
    });
}

void writeSLSas(qor::gxlcore::IService& core, json part) {
    forEachFunction(part, [&](json& element, std::uint32_t number) {
        checkStatus(core.setSLSaParameters(number, readSLSa(element, ReadMember{})));
    });
}

}  // namespace

void DevicesHandler::getSafetyConfiguration(ws::WebSocket& socket, const Event& event) {
    reply::SafetyConfiguration configuration;
    std::uint16_t extra = 0;
    for (std::uint32_t number = 1; number <= SBC_COUNT; ++number) {
        std::uint16_t brakeTimeDelay = 0;
        checkStatus(m_service.getSBCParameters(number, brakeTimeDelay, extra));
        configuration.SBCs.push_back({brakeTimeDelay, reply::SafeBrakeControlId{number - 1}});
    }
    Safety::STOParameters sto;
    checkStatus(m_service.getSTOParameters(1, sto, extra));
    configuration.STO = {sto.restartAcknowledgeBehavior, sto.activateSbc, reply::SafeTorqueOffId{0}};
    Safety::SMSParameters sms;
    checkStatus(m_service.getSMSParameters(1, sms, extra));
    configuration.SMS = {sms.velocityMaximumPositive, sms.velocityMaximumNegative, sms.stoErrorReaction,
                         reply::SafeMaximumSpeedId{0}};
    for (std::uint32_t number = 1; number <= SDI_COUNT; ++number) {
        std::uint32_t velocityZeroWindow = 0;
        checkStatus(m_service.getSDIParameters(number, velocityZeroWindow, extra));
        configuration.SDIs.push_back({velocityZeroWindow, reply::SafeDirectionId{number - 1}});
    }
    for (std::uint32_t number = 1; number <= SLS_COUNT; ++number) {
        Safety::SLSParameters sls;
        checkStatus(m_service.getSLSParameters(number, sls, extra));
        configuration.SLSs.push_back({sls.timeToVelocityMonitoring, sls.velocityLimit,
                                      sls.timeForVelocityInLimits, sls.stoErrorReaction,
                                      reply::SafelyLimitedSpeedId{number - 1}});
    }
    for (std::uint32_t number = 1; number <= SLSA_COUNT; ++number) {
        Safety::SLSaParameters slsa;
        checkStatus(m_service.getSLSaParameters(number, slsa, extra));
        configuration.SLSas.push_back({slsa.timeToPositiveVelocityMonitoring, slsa.positiveVelocityLimit,
                                       slsa.timeForPositiveVelocityInLimits,
                                       slsa.timeToNegativeVelocityMonitoring, slsa.negativeVelocityLimit,
                                       slsa.timeForNegativeVelocityInLimits, slsa.stoErrorReaction,
                                       reply::SafelyLimitedSpeedAsymmetricId{number - 1}});
    }
    checkStatus(m_service.getExternalBrakePresence(configuration.external_brake_presence));
    sendReply(socket, event, configuration);
}

void DevicesHandler::applySafetyConfiguration(ws::WebSocket& socket, const Event& event) {
    selectNMTState(NMTCommand::ENTER_PRE_OPERATIONAL);
    const Parameters& parameters = event.eventParameters.value();
    for (const char* key : SAFETY_KEYS) {
        if (!findKey(parameters, key)) {
            throw std::runtime_error("Invalid event parameters if condition");
        }
    }
    runWrapped([&] {
        checkFunctionCounts(parameters);
        checkValueRanges(parameters);
        writeSTO(m_service, parsePart(parameters, "STO"));
        writeSMS(m_service, parsePart(parameters, "SMS"));
        writeSDIs(m_service, parsePart(parameters, "SDIs"));
        sleepFor(1s);
        writeSLSs(m_service, parsePart(parameters, "SLSs"));
        sleepFor(1s);
        writeSLSas(m_service, parsePart(parameters, "SLSas"));
        sleepFor(1s);
        checkStatus(
            m_service.setExternalBrakePresence(valueOf(parameters, "external_brake_presence") == "true"));
    });
    storeAndReset();
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

}  // namespace qor::config_server
