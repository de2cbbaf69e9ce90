/*
 * An abstract interface to the drive's safe motion configuration. It covers which safety functions
 * each safety control word and safety status word carries, and the parameters of the numbered
 * functions STO, SMS, SDI, SLS, SLSa and SBC. Getters and setters come in pairs except for SBC,
 * which has only a getter. SDI and SBC pass their single value directly rather than through a
 * record. Every method returns an int status, and getters fill caller-owned references.
 */
#pragma once

#include <array>
#include <cstdint>

namespace qor::gxlcore {

class ISafeMotionService {
public:
    // Has no enumerators, so an id is an integer cast to this type. For example,
    // static_cast<SafetyControlWordId>(3) selects control word 3.
    enum SafetyControlWordId : std::uint32_t {};  // 0 to 10
    // Built the same way as the control word id, but with its own range.
    enum SafetyStatusWordId : std::uint32_t {};   // 0 to 8

    // The safety functions mapped to one safety word.
    using SafetyWordMapping = std::array<std::uint32_t, 8>;

    struct STOParameters {
        bool restartAcknowledgeBehavior = false;
        // A 32-bit value, unlike the boolean fields around it.
        std::uint32_t activateSbc = 0;
    };

    struct SMSParameters {
        std::uint32_t velocityMaximumPositive = 0;
        std::uint32_t velocityMaximumNegative = 0;
        bool stoErrorReaction = false;
    };

    struct SLSParameters {
        std::uint16_t timeToVelocityMonitoring = 0;
        std::uint32_t velocityLimit = 0;
        std::uint16_t timeForVelocityInLimits = 0;
        bool stoErrorReaction = false;
    };

    // Separate monitoring delay, limit and in-limit time for each direction, with one shared error
    // reaction flag.
    struct SLSaParameters {
        std::uint16_t timeToPositiveVelocityMonitoring = 0;
        std::uint32_t positiveVelocityLimit = 0;
        std::uint16_t timeForPositiveVelocityInLimits = 0;
        std::uint16_t timeToNegativeVelocityMonitoring = 0;
        std::uint32_t negativeVelocityLimit = 0;
        std::uint16_t timeForNegativeVelocityInLimits = 0;
        bool stoErrorReaction = false;
    };

    virtual ~ISafeMotionService() = default;

    virtual int getSafetyControlWordMapping(const SafetyControlWordId& id, SafetyWordMapping& mapping) = 0;
    virtual int setSafetyControlWordMapping(const SafetyControlWordId& id,
                                            const SafetyWordMapping& mapping) = 0;
    virtual int getSafetyStatusWordMapping(const SafetyStatusWordId& id, SafetyWordMapping& mapping) = 0;
    virtual int setSafetyStatusWordMapping(const SafetyStatusWordId& id,
                                           const SafetyWordMapping& mapping) = 0;

    // Functions are numbered from 1. The getters' last argument is a value of the core that
    // callers do not use.
    virtual int getSTOParameters(const std::uint32_t& number, STOParameters& parameters,
                                 std::uint16_t& extra) = 0;
    // Setters take no counterpart of the getters' extra value.
    virtual int setSTOParameters(const std::uint32_t& number, const STOParameters& parameters) = 0;
    virtual int getSMSParameters(const std::uint32_t& number, SMSParameters& parameters,
                                 std::uint16_t& extra) = 0;
    virtual int setSMSParameters(const std::uint32_t& number, const SMSParameters& parameters) = 0;
    // SDI has one parameter, its velocity zero window, passed without a record.
    virtual int getSDIParameters(const std::uint32_t& number, std::uint32_t& velocityZeroWindow,
                                 std::uint16_t& extra) = 0;
    virtual int setSDIParameters(const std::uint32_t& number, const std::uint32_t& velocityZeroWindow) = 0;
    virtual int getSLSParameters(const std::uint32_t& number, SLSParameters& parameters,
                                 std::uint16_t& extra) = 0;
    virtual int setSLSParameters(const std::uint32_t& number, const SLSParameters& parameters) = 0;
    virtual int getSLSaParameters(const std::uint32_t& number, SLSaParameters& parameters,
                                  std::uint16_t& extra) = 0;
    virtual int setSLSaParameters(const std::uint32_t& number, const SLSaParameters& parameters) = 0;
    // There is no setter, so the brake time delay can only be read through this interface.
    virtual int getSBCParameters(const std::uint32_t& number, std::uint16_t& brakeTimeDelay,
                                 std::uint16_t& extra) = 0;
};

}  // namespace qor::gxlcore
