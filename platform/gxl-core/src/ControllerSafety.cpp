/*
 * Maps the safety control and status words, reads the parameters of the safety functions STO, SMS,
 * SDI, SLS, SLSa and SBC, and writes all but SBC, each method running inside onDrive under its
 * operation name. Word mappings are fixed-size arrays stored one element per sub-index starting at
 * 1. Function parameters live in one object per instance, found by adding the zero-based instance
 * to a base index. Every parameter getter reads into a local value first and reports the object
 * index through extra only on STATUS_OK. Numbers out of range give STATUS_INVALID_ARGUMENT before
 * any object is read or written.
 */
#include "qor/gxlcore/Controller.hpp"
#include "qor/gxlcore/DriveObjects.hpp"
#include "qor/gxlcore/ObjectFields.hpp"

// Safety word mappings and safety functions.
namespace qor::gxlcore {

namespace {

using objects::at;
using Drive = canopencore::SimulatedDrive;

// Control word ids are zero-based and added straight to SAFETY_CONTROL_WORD_MAPPING: ids 0 to 10
// are accepted, 11 is refused.
constexpr std::uint32_t CONTROL_WORDS = 11;
// Status word ids 0 to 8 are accepted, with the same zero-based offset as the control words.
constexpr std::uint32_t STATUS_WORDS = 9;

bool inRange(std::uint32_t number, std::uint32_t count) {
    // Function instance numbers are one-based: with a count of 8, numbers 1 to 8 pass and 0 is
    // refused.
    return number >= 1 && number <= count;
}

std::uint16_t functionIndex(std::uint16_t base, std::uint32_t number) {
    // Turns the one-based number into an offset: instance 1 is the base object itself, instance 3
    // is base + 2.
    return static_cast<std::uint16_t>(base + number - 1);
}

int readMapping(Drive& drive, std::uint16_t index, ISafeMotionService::SafetyWordMapping& mapping) {
    // Value-initialized local copy; the caller's mapping is assigned only after the reads report
    // STATUS_OK.
    ISafeMotionService::SafetyWordMapping read{};
    ObjectReads reads(drive);
    // Element i is read from sub-index i + 1, so sub 0 of the mapping object is not read here.
    for (std::size_t position = 0; position < read.size(); ++position) {
        reads.field(at(index, static_cast<std::uint8_t>(position + 1)), read[position]);
    }
    if (reads.status() == STATUS_OK) {
        mapping = read;
    }
    return reads.status();
}

int writeMapping(Drive& drive, std::uint16_t index, const ISafeMotionService::SafetyWordMapping& mapping) {
    ObjectWrites writes(drive);
    // Writes every element, from sub 1 upward, and commits them together; the returned status is
    // the commit's.
    for (std::size_t position = 0; position < mapping.size(); ++position) {
        writes.field(at(index, static_cast<std::uint8_t>(position + 1)), mapping[position]);
    }
    return writes.commit();
}

// The getters' extra value is the index of the function's object.
int withExtra(int status, std::uint16_t index, std::uint16_t& extra) {
    // extra is left as it was when the read failed.
    if (status == STATUS_OK) {
        extra = index;
    }
    return status;
}

}  // namespace

int Controller::getSafetyControlWordMapping(const SafetyControlWordId& id, SafetyWordMapping& mapping) {
    return onDrive("getSafetyControlWordMapping", [&](Drive& drive) {
        // Only ids below CONTROL_WORDS reach the drive; the object index is the base plus the id,
        // so id 0 is the base object.
        return id < CONTROL_WORDS
                   ? readMapping(drive, static_cast<std::uint16_t>(objects::SAFETY_CONTROL_WORD_MAPPING + id),
                                 mapping)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

int Controller::setSafetyControlWordMapping(const SafetyControlWordId& id, const SafetyWordMapping& mapping) {
    return onDrive("setSafetyControlWordMapping", [&](Drive& drive) {
        // Nothing is written for an id outside the range.
        return id < CONTROL_WORDS
                   ? writeMapping(drive,
                                  static_cast<std::uint16_t>(objects::SAFETY_CONTROL_WORD_MAPPING + id),
                                  mapping)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

int Controller::getSafetyStatusWordMapping(const SafetyStatusWordId& id, SafetyWordMapping& mapping) {
    return onDrive("getSafetyStatusWordMapping", [&](Drive& drive) {
        // Same scheme as the control words, bounded by STATUS_WORDS.
        return id < STATUS_WORDS
                   ? readMapping(drive, static_cast<std::uint16_t>(objects::SAFETY_STATUS_WORD_MAPPING + id),
                                 mapping)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

int Controller::setSafetyStatusWordMapping(const SafetyStatusWordId& id, const SafetyWordMapping& mapping) {
    return onDrive("setSafetyStatusWordMapping", [&](Drive& drive) {
        return id < STATUS_WORDS
                   ? writeMapping(drive, static_cast<std::uint16_t>(objects::SAFETY_STATUS_WORD_MAPPING + id),
                                  mapping)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

int Controller::getSTOParameters(const std::uint32_t& number, STOParameters& parameters,
                                 std::uint16_t& extra) {
    return onDrive("getSTOParameters", [&](Drive& drive) {
        // STO has a single instance, so only number 1 is accepted and extra is objects::STO on
        // success.
        if (number != 1) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        STOParameters read;
        // The status returned by into, after both sub-index reads, decides whether withExtra sets
        // extra.
        return withExtra(ObjectReads(drive)
                             .field(at(objects::STO, 1), read.restartAcknowledgeBehavior)
                             .field(at(objects::STO, 2), read.activateSbc)
                             .into(parameters, read),
                         objects::STO, extra);
    });
}

int Controller::setSTOParameters(const std::uint32_t& number, const STOParameters& parameters) {
    return onDrive("setSTOParameters", [&](Drive& drive) {
        // Writes subs 1 and 2 in one commit; any number other than 1 is refused without writing.
        return number != 1 ? static_cast<int>(STATUS_INVALID_ARGUMENT)
                           : ObjectWrites(drive)
                                 .field(at(objects::STO, 1), parameters.restartAcknowledgeBehavior)
                                 .field(at(objects::STO, 2), parameters.activateSbc)
                                 .commit();
    });
}

int Controller::getSMSParameters(const std::uint32_t& number, SMSParameters& parameters,
                                 std::uint16_t& extra) {
    return onDrive("getSMSParameters", [&](Drive& drive) {
        // SMS, like STO, has only instance 1; its three parameters sit in subs 1 to 3 of
        // objects::SMS.
        if (number != 1) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        SMSParameters read;
        return withExtra(ObjectReads(drive)
                             .field(at(objects::SMS, 1), read.velocityMaximumPositive)
                             .field(at(objects::SMS, 2), read.velocityMaximumNegative)
                             .field(at(objects::SMS, 3), read.stoErrorReaction)
                             .into(parameters, read),
                         objects::SMS, extra);
    });
}

int Controller::setSMSParameters(const std::uint32_t& number, const SMSParameters& parameters) {
    return onDrive("setSMSParameters", [&](Drive& drive) {
        // Subs 1 to 3 are written together, and only for number 1.
        return number != 1 ? static_cast<int>(STATUS_INVALID_ARGUMENT)
                           : ObjectWrites(drive)
                                 .field(at(objects::SMS, 1), parameters.velocityMaximumPositive)
                                 .field(at(objects::SMS, 2), parameters.velocityMaximumNegative)
                                 .field(at(objects::SMS, 3), parameters.stoErrorReaction)
                                 .commit();
    });
}

int Controller::getSDIParameters(const std::uint32_t& number, std::uint32_t& velocityZeroWindow,
                                 std::uint16_t& extra) {
    return onDrive("getSDIParameters", [&](Drive& drive) {
        // SDI has two instances: number 2 selects SDI + 1.
        if (!inRange(number, 2)) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const std::uint16_t index = functionIndex(objects::SDI, number);
        std::uint32_t read = 0;
        // The velocity zero window is the object's sub 0 value; extra is the instance's object
        // index.
        return withExtra(ObjectReads(drive).field(at(index, 0), read).into(velocityZeroWindow, read), index,
                         extra);
    });
}

int Controller::setSDIParameters(const std::uint32_t& number, const std::uint32_t& velocityZeroWindow) {
    return onDrive("setSDIParameters", [&](Drive& drive) {
        // Same range and index as the getter, with the value written to sub 0.
        return !inRange(number, 2)
                   ? static_cast<int>(STATUS_INVALID_ARGUMENT)
                   : ObjectWrites(drive)
                         .field(at(functionIndex(objects::SDI, number), 0), velocityZeroWindow)
                         .commit();
    });
}

int Controller::getSLSParameters(const std::uint32_t& number, SLSParameters& parameters,
                                 std::uint16_t& extra) {
    return onDrive("getSLSParameters", [&](Drive& drive) {
        // SLS has eight instances, 1 to 8, each with its four parameters in subs 1 to 4.
        if (!inRange(number, 8)) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const std::uint16_t index = functionIndex(objects::SLS, number);
        SLSParameters read;
        return withExtra(ObjectReads(drive)
                             .field(at(index, 1), read.timeToVelocityMonitoring)
                             .field(at(index, 2), read.velocityLimit)
                             .field(at(index, 3), read.timeForVelocityInLimits)
                             .field(at(index, 4), read.stoErrorReaction)
                             .into(parameters, read),
                         index, extra);
    });
}

int Controller::setSLSParameters(const std::uint32_t& number, const SLSParameters& parameters) {
    return onDrive("setSLSParameters", [&](Drive& drive) {
        if (!inRange(number, 8)) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const std::uint16_t index = functionIndex(objects::SLS, number);
        // All four subs go out in one commit.
        return ObjectWrites(drive)
            .field(at(index, 1), parameters.timeToVelocityMonitoring)
            .field(at(index, 2), parameters.velocityLimit)
            .field(at(index, 3), parameters.timeForVelocityInLimits)
            .field(at(index, 4), parameters.stoErrorReaction)
            .commit();
    });
}

int Controller::getSLSaParameters(const std::uint32_t& number, SLSaParameters& parameters,
                                  std::uint16_t& extra) {
    return onDrive("getSLSaParameters", [&](Drive& drive) {
        // SLSa keeps the directions apart: subs 1 to 3 for the positive direction, 4 to 6 for the
        // negative, 7 for the error reaction.
        if (!inRange(number, 8)) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const std::uint16_t index = functionIndex(objects::SLSA, number);
        SLSaParameters read;
        return withExtra(ObjectReads(drive)
                             .field(at(index, 1), read.timeToPositiveVelocityMonitoring)
                             .field(at(index, 2), read.positiveVelocityLimit)
                             .field(at(index, 3), read.timeForPositiveVelocityInLimits)
                             .field(at(index, 4), read.timeToNegativeVelocityMonitoring)
                             .field(at(index, 5), read.negativeVelocityLimit)
                             .field(at(index, 6), read.timeForNegativeVelocityInLimits)
                             .field(at(index, 7), read.stoErrorReaction)
                             .into(parameters, read),
                         index, extra);
    });
}

int Controller::setSLSaParameters(const std::uint32_t& number, const SLSaParameters& parameters) {
    return onDrive("setSLSaParameters", [&](Drive& drive) {
        if (!inRange(number, 8)) {
            // The range check comes first, so no write reaches the drive for numbers 0 or 9.
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const std::uint16_t index = functionIndex(objects::SLSA, number);
        return ObjectWrites(drive)
            .field(at(index, 1), parameters.timeToPositiveVelocityMonitoring)
            .field(at(index, 2), parameters.positiveVelocityLimit)
            .field(at(index, 3), parameters.timeForPositiveVelocityInLimits)
            .field(at(index, 4), parameters.timeToNegativeVelocityMonitoring)
            .field(at(index, 5), parameters.negativeVelocityLimit)
            .field(at(index, 6), parameters.timeForNegativeVelocityInLimits)
            .field(at(index, 7), parameters.stoErrorReaction)
            .commit();
    });
}

int Controller::getSBCParameters(const std::uint32_t& number, std::uint16_t& brakeTimeDelay,
                                 std::uint16_t& extra) {
    return onDrive("getSBCParameters", [&](Drive& drive) {
        // SBC has three instances; the brake time delay is sub 0 of SBC + number - 1, so number 2
        // reads SBC + 1.
        if (!inRange(number, 3)) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const std::uint16_t index = functionIndex(objects::SBC, number);
        std::uint16_t read = 0;
        return withExtra(ObjectReads(drive).field(at(index, 0), read).into(brakeTimeDelay, read), index,
                         extra);
    });
}

}  // namespace qor::gxlcore
