#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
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

// A missing key reads as null, which no field type accepts.
template <class T>
void read(json& object, const char* key, T& field) {
    field = object[key].get<T>();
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
        const json list = json::parse(valueOf(parameters, key), nullptr, false);
        return list.is_array() && list.size() > count;
    };
    if (tooLong("SDIs", SDI_COUNT) || tooLong("SLSs", SLS_COUNT) || tooLong("SLSas", SLSA_COUNT)) {
        throw std::runtime_error("Invalid number of safety functions");
    }
}

void writeSTO(qor::gxlcore::IService& core, json part) {
    Safety::STOParameters parameters;
    read(part, "activate_sbc", parameters.activateSbc);
    read(part, "restart_acknowledge_behavior", parameters.restartAcknowledgeBehavior);
    checkStatus(core.setSTOParameters(1, parameters));
}

void writeSMS(qor::gxlcore::IService& core, json part) {
    Safety::SMSParameters parameters;
    read(part, "velocity_maximum_negative_u32", parameters.velocityMaximumNegative);
    read(part, "velocity_maximum_positive_u32", parameters.velocityMaximumPositive);
    read(part, "sto_error_reaction", parameters.stoErrorReaction);
    checkStatus(core.setSMSParameters(1, parameters));
}

void writeSDIs(qor::gxlcore::IService& core, json part) {
    forEachFunction(part, [&](json& element, std::uint32_t number) {
        std::uint32_t velocityZeroWindow = 0;
        read(element, "velocity_zero_window_u32", velocityZeroWindow);
        checkStatus(core.setSDIParameters(number, velocityZeroWindow));
    });
}

void writeSLSs(qor::gxlcore::IService& core, json part) {
    forEachFunction(part, [&](json& element, std::uint32_t number) {
        Safety::SLSParameters parameters;
        read(element, "time_to_velocity_monitoring", parameters.timeToVelocityMonitoring);
        read(element, "time_for_velocity_in_limits", parameters.timeForVelocityInLimits);
        read(element, "velocity_limit_u32", parameters.velocityLimit);
        read(element, "sto_error_reaction", parameters.stoErrorReaction);
        checkStatus(core.setSLSParameters(number, parameters));
    });
}

void writeSLSas(qor::gxlcore::IService& core, json part) {
    forEachFunction(part, [&](json& element, std::uint32_t number) {
        Safety::SLSaParameters parameters;
        read(element, "positive_velocity_limit_u32", parameters.positiveVelocityLimit);
        read(element, "negative_velocity_limit_u32", parameters.negativeVelocityLimit);
        read(element, "time_to_negative_velocity_monitoring", parameters.timeToNegativeVelocityMonitoring);
        read(element, "time_for_positive_velocity_in_limits", parameters.timeForPositiveVelocityInLimits);
        read(element, "time_to_positive_velocity_monitoring", parameters.timeToPositiveVelocityMonitoring);
        read(element, "time_for_negative_velocity_in_limits", parameters.timeForNegativeVelocityInLimits);
        read(element, "sto_error_reaction", parameters.stoErrorReaction);
        checkStatus(core.setSLSaParameters(number, parameters));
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
