/*
 * Parses the safety parameters of an apply event into the records the safe-motion service takes.
 * parseSafetyPart turns each part's text into JSON, and an ObjectReader then reads each object's
 * members into typed fields. A wrong type, a missing member or a number outside the field's range
 * is refused with a message that names the place, such as SLSs[1].velocity_limit_u32.
 * readSafetyConfiguration reads the parts in a fixed order and stops at the first refusal.
 */
#include "devices/SafetyConfigurationReader.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "devices/DevicesHandler.hpp"
#include "devices/SafetyPartText.hpp"
#include "server/BooleanValue.hpp"
#include "server/DecimalValue.hpp"

namespace qor::config_server {

namespace {

using msg::config_server::EventParameter;
using nlohmann::json;
using Parameters = std::vector<EventParameter>;
using Safety = qor::gxlcore::ISafeMotionService;

[[noreturn]] void refuseOutOfRange(const std::string& location, const std::string& shown) {
    // The message is the location followed by the value's text, for example
    // "SDIs[0].velocity_zero_window_u32 = -3".
    throwOutOfRange(fmt::format("{} = {}", location, shown));
}

// No std::runtime_error, so the apply answers it as an internal error, as it does the library's own.
[[noreturn]] void refuseAt(const std::string& location, const std::exception& fault) {
    // The message puts the location in front of the fault's own text, as in "STO.activate_sbc:
    // ...".
    throw std::invalid_argument(fmt::format("{}: {}", location, fault.what()));
}

// A value of the wrong JSON type, in the library's own words.
[[noreturn]] void refuseType(const std::string& location, const char* expected, const json& value) {
    // Builds a json::type_error with id 302 and no JSON context only to reuse the library's
    // message form, then raises it through refuseAt.
    refuseAt(location,
             json::type_error::create(
                 302, fmt::format("type must be {}, but is {}", expected, typeName(value)), nullptr));
}

// One JSON object of a part, whose members are read into fields by key. A missing member reads as null,
// which no field accepts.
class ObjectReader {
public:
    ObjectReader(const json& object, std::string location)
        : m_object(object), m_location(std::move(location)) {
        // A part or list element that is not an object is refused at once, before any member is
        // read.
        if (!object.is_object()) {
            refuseType(m_location, "object", object);
        }
    }

    template <class T>
    void operator()(const char* key, T& field) const {
        // Example: member velocity_limit_u32 read by the reader at "SLSs[0]" reports its faults at
        // "SLSs[0].velocity_limit_u32".
        const std::string location = m_location + "." + key;
        const auto member = m_object.find(key);
        const json& value = member == m_object.end() ? MISSING : *member;
        if constexpr (std::is_same_v<T, bool>) {
            if (!value.is_boolean()) {
                refuseType(location, "boolean", value);
            }
            field = value.get<bool>();
        } else {
            // A boolean is no number here: true would be written as 1. Cut to its low bits, a negative
            // limit would become no limit at all.
            static_assert(std::is_unsigned_v<T> && sizeof(T) <= sizeof(std::uint32_t));
            if (!isNumber(value)) {
                refuseType(location, "number", value);
            }
            // wholeNumber takes the field's own maximum: 65535 for a 16-bit field, 4294967295 for
            // a 32-bit one. A value it cannot accept as a whole number up to that maximum is
            // refused, with its text shown.
            const std::optional<std::uint64_t> number = wholeNumber(value, std::numeric_limits<T>::max());
            if (!number) {
                refuseOutOfRange(location, numberText(value));
            }
            field = static_cast<T>(*number);
        }
    }

private:
    // A default-constructed json is null. It is static so that a missing member can be handed back
    // by reference like a found one.
    static inline const json MISSING;

    // Only a reference is held, so the parsed JSON must outlive the reader. readObjectPart meets
    // this by reading within one expression, and readListPart by reading from a local.
    const json& m_object;
    std::string m_location;
};

const std::string& valueOf(const Parameters& parameters, const char* key) {
    // findIndex throws "Key not found: ..." when the key is absent. applySafetyConfiguration
    // checks every key before this point.
    return parameters[static_cast<std::size_t>(findIndex(parameters, key))].value;
}

json parsedPart(const Parameters& parameters, const char* key) {
    try {
        return parseSafetyPart(valueOf(parameters, key), key);
    } catch (const json::exception& e) {
        refuseAt(key, e);
    }
}

// The members of each part in reading order.
Safety::STOParameters readSTO(const ObjectReader& member) {
    Safety::STOParameters parameters;
    // Members are read in this order, so when several are bad, the first one here is the one
    // reported.
    member("activate_sbc", parameters.activateSbc);
    member("restart_acknowledge_behavior", parameters.restartAcknowledgeBehavior);
    return parameters;
}

Safety::SMSParameters readSMS(const ObjectReader& member) {
    Safety::SMSParameters parameters;
    member("velocity_maximum_negative_u32", parameters.velocityMaximumNegative);
    member("velocity_maximum_positive_u32", parameters.velocityMaximumPositive);
    member("sto_error_reaction", parameters.stoErrorReaction);
    return parameters;
}

std::uint32_t readSDI(const ObjectReader& member) {
    std::uint32_t velocityZeroWindow = 0;
    member("velocity_zero_window_u32", velocityZeroWindow);
    return velocityZeroWindow;
}

Safety::SLSParameters readSLS(const ObjectReader& member) {
    Safety::SLSParameters parameters;
    member("time_to_velocity_monitoring", parameters.timeToVelocityMonitoring);
    member("time_for_velocity_in_limits", parameters.timeForVelocityInLimits);
    member("velocity_limit_u32", parameters.velocityLimit);
    member("sto_error_reaction", parameters.stoErrorReaction);
    return parameters;
}

Safety::SLSaParameters readSLSa(const ObjectReader& member) {
    Safety::SLSaParameters parameters;
    member("positive_velocity_limit_u32", parameters.positiveVelocityLimit);
    member("negative_velocity_limit_u32", parameters.negativeVelocityLimit);
    member("time_to_negative_velocity_monitoring", parameters.timeToNegativeVelocityMonitoring);
    member("time_for_positive_velocity_in_limits", parameters.timeForPositiveVelocityInLimits);
    member("time_to_positive_velocity_monitoring", parameters.timeToPositiveVelocityMonitoring);
    member("time_for_negative_velocity_in_limits", parameters.timeForNegativeVelocityInLimits);
    member("sto_error_reaction", parameters.stoErrorReaction);
    return parameters;
}

template <class Part>
Part readObjectPart(const Parameters& parameters, const char* key, Part (*read)(const ObjectReader&)) {
    // The parsed part is a temporary that lives until read returns, which is long enough for the
    // reader's reference.
    return read(ObjectReader(parsedPart(parameters, key), key));
}

// A list part: one element for each function from number 1 on.
template <class Record>
std::vector<Record> readListPart(const Parameters& parameters, const char* key, std::size_t count,
                                 Record (*read)(const ObjectReader&)) {
    const json part = parsedPart(parameters, key);
    if (!part.is_array()) {
        refuseType(key, "array", part);
    }
    // Fewer elements than count are accepted, none at all included. More are refused with a
    // std::runtime_error instead of through refuseAt.
    if (part.size() > count) {
        throw std::runtime_error("Invalid number of safety functions");
    }
    std::vector<Record> records;
    for (std::size_t position = 0; position < part.size(); ++position) {
        // Element locations carry their index: the second SLS is read as SLSs[1].
        records.push_back(read(ObjectReader(part[position], fmt::format("{}[{}]", key, position))));
    }
    return records;
}

bool readBrakePresence(const Parameters& parameters) {
    const char* key = "external_brake_presence";
    const std::string& text = valueOf(parameters, key);
    // The brake value is plain text, not JSON, and is read with booleanText. Text it does not
    // accept is refused with the key and that text.
    const std::optional<bool> presence = booleanText(text);
    if (!presence) {
        refuseOutOfRange(key, text);
    }
    return *presence;
}

}  // namespace

SafetyConfigurationRecords readSafetyConfiguration(const Parameters& parameters) {
    SafetyConfigurationRecords configuration;
    // Parts are read in this order, and the first refusal stops the whole read, so no partly
    // filled configuration is ever returned.
    configuration.sto = readObjectPart(parameters, "STO", readSTO);
    configuration.sms = readObjectPart(parameters, "SMS", readSMS);
    configuration.sdiVelocityZeroWindows = readListPart(parameters, "SDIs", SDI_COUNT, readSDI);
    configuration.slss = readListPart(parameters, "SLSs", SLS_COUNT, readSLS);
    configuration.slsas = readListPart(parameters, "SLSas", SLSA_COUNT, readSLSa);
    configuration.externalBrakePresence = readBrakePresence(parameters);
    return configuration;
}

}  // namespace qor::config_server
