/*
 * An interface that reads and writes the drive's CiA 402 velocity mode parameters as a single
 * record. The record holds the amount limits, the acceleration, deceleration and quick-stop ramps,
 * each a speed delta over a time delta, and the set-point and dimension factors as numerator and
 * denominator pairs. Both methods return an int status.
 */
#pragma once

#include <cstdint>

namespace qor::gxlcore {

class IVelocityModeService {
public:
    // CiA 402 velocity mode parameters; the factors keep the signed types of their objects.
    struct VelocityModeParameters {
        std::uint32_t minAmount = 0;
        std::uint32_t maxAmount = 0;
        std::uint32_t accelerationDeltaSpeed = 0;
        std::uint16_t accelerationDeltaTime = 0;
        std::uint32_t decelerationDeltaSpeed = 0;
        std::uint16_t decelerationDeltaTime = 0;
        std::uint32_t quickStopDeltaSpeed = 0;
        std::uint16_t quickStopDeltaTime = 0;
        std::int16_t setPointFactorNumerator = 0;
        std::int16_t setPointFactorDenominator = 0;
        std::int32_t dimensionFactorNumerator = 0;
        std::int32_t dimensionFactorDenominator = 0;
    };

    virtual ~IVelocityModeService() = default;

    virtual int getVelocityModeParameters(VelocityModeParameters& parameters) = 0;
    virtual int setVelocityModeParameters(const VelocityModeParameters& parameters) = 0;
};

}  // namespace qor::gxlcore
