/*
 * Reads the drive's safety function parameters into one reply and writes a client's safety
 * configuration back. The read walks each function kind by number, from 1 up to that kind's count,
 * and gives each reply record an id one lower. The apply checks that every safety key is present
 * and parses the whole configuration with readSafetyConfiguration. It then writes the functions
 * kind by kind with one-second pauses, and finally stores and resets the drive.
 */
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "devices/DevicesHandler.hpp"
#include "devices/SafetyConfigurationReader.hpp"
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
using Parameters = std::vector<EventParameter>;
using Safety = qor::gxlcore::ISafeMotionService;

// applySafetyConfiguration requires every one of these keys before anything is parsed, and refuses
// a missing one with a std::runtime_error thrown outside runWrapped.
constexpr const char* SAFETY_KEYS[] = {
    "STO", "SMS", "SDIs", "SLSs", "SLSas", "SBCs", "external_brake_presence"};

// Writes the functions of one kind, each with its number.
template <class Record, class Set>
void writeFunctions(const std::vector<Record>& records, Set set) {
    // Position 0 is written as function 1. A list shorter than the drive's count leaves the later
    // functions as they were, and an empty list writes nothing.
    for (std::size_t position = 0; position < records.size(); ++position) {
        checkStatus(set(static_cast<std::uint32_t>(position + 1), records[position]));
    }
}

}  // namespace

void DevicesHandler::getSafetyConfiguration(ws::WebSocket& socket, const Event& event) {
    reply::SafetyConfiguration configuration;
    // Every read fills this last output, and its value is not used.
    std::uint16_t extra = 0;
    for (std::uint32_t number = 1; number <= SBC_COUNT; ++number) {
        std::uint16_t brakeTimeDelay = 0;
        checkStatus(m_service.getSBCParameters(number, brakeTimeDelay, extra));
        // Example: SBC number 1 becomes the record with SafeBrakeControlId 0.
        configuration.SBCs.push_back({brakeTimeDelay, reply::SafeBrakeControlId{number - 1}});
    }
    Safety::STOParameters sto;
    // STO and SMS exist once each: they are read as number 1 and reported with id 0.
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
        // Every part is parsed and range-checked before the first write, so a bad value in SLSas
        // leaves STO and SMS unwritten too.
        const SafetyConfigurationRecords configuration = readSafetyConfiguration(parameters);
        checkStatus(m_service.setSTOParameters(1, configuration.sto));
        checkStatus(m_service.setSMSParameters(1, configuration.sms));
        writeFunctions(configuration.sdiVelocityZeroWindows, [&](std::uint32_t number, std::uint32_t window) {
            return m_service.setSDIParameters(number, window);
        });
        // One-second pauses separate the SDI, SLS and SLSa groups, and a last pause comes before
        // the brake write.
        sleepFor(1s);
        writeFunctions(configuration.slss, [&](std::uint32_t number, const Safety::SLSParameters& sls) {
            return m_service.setSLSParameters(number, sls);
        });
        sleepFor(1s);
        writeFunctions(configuration.slsas, [&](std::uint32_t number, const Safety::SLSaParameters& slsa) {
            return m_service.setSLSaParameters(number, slsa);
        });
        sleepFor(1s);
        checkStatus(m_service.setExternalBrakePresence(configuration.externalBrakePresence));
    });
    storeAndReset();
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

}  // namespace qor::config_server
