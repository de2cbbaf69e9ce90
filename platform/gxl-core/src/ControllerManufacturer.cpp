/*
 * Reads and writes the drive's manufacturer objects: PID terms, product and version strings,
 * hardware numbers, supply and brake switches, polarity, and the velocity-mode limits and factors.
 * Every method runs inside onDrive. Single values go through readField or one ObjectWrites;
 * grouped values go through ObjectReads into a local struct, or through a chain of ObjectWrites
 * ended by commit(). Arguments that pick a subindex are checked before the subindex is built.
 */
#include "qor/gxlcore/Controller.hpp"
#include "qor/gxlcore/DriveObjects.hpp"
#include "qor/gxlcore/ObjectFields.hpp"

// Manufacturer objects, polarity and velocity mode.
namespace qor::gxlcore {

namespace {

using objects::at;
using Drive = canopencore::SimulatedDrive;

constexpr std::uint8_t POLARITY_INVERTED = 0xC0;  // position and velocity polarity bits

// Supplies are numbered 0 and 1 and live at subs 1 and 2 of the supply object, hence supply + 1 at
// each use.
bool validSupply(std::uint32_t supply) {
    return supply <= 1;
}

}  // namespace

int Controller::getPIDProfile(PIDProfile& profile) {
    return onDrive("getPIDProfile", [&](Drive& drive) {
        // The five PID subs are read in order into a local struct; into() takes that copy together
        // with the caller's profile.
        PIDProfile read;
        return ObjectReads(drive)
            .field(at(objects::PID_PROFILE, 1), read.proportional)
            .field(at(objects::PID_PROFILE, 2), read.integral)
            .field(at(objects::PID_PROFILE, 3), read.derivative)
            .field(at(objects::PID_PROFILE, 4), read.integralAntiWindupTimeConstant)
            .field(at(objects::PID_PROFILE, 5), read.derivativeFilterTimeConstant)
            .into(profile, read);
    });
}

int Controller::setPIDProfile(const PIDProfile& profile) {
    return onDrive("setPIDProfile", [&](Drive& drive) {
        // The five terms are queued in sub order and applied by commit(), whose status is
        // returned.
        return ObjectWrites(drive)
            .field(at(objects::PID_PROFILE, 1), profile.proportional)
            .field(at(objects::PID_PROFILE, 2), profile.integral)
            .field(at(objects::PID_PROFILE, 3), profile.derivative)
            .field(at(objects::PID_PROFILE, 4), profile.integralAntiWindupTimeConstant)
            .field(at(objects::PID_PROFILE, 5), profile.derivativeFilterTimeConstant)
            .commit();
    });
}

int Controller::getProductReference(std::string& reference) {
    return onDrive("getProductReference", [&](Drive& drive) {
        // Strings are read straight into the caller's variable, with no local copy.
        return readField(drive, at(objects::PRODUCT_REFERENCE, 0), reference);
    });
}

int Controller::getSoftwareVersion(std::string& version) {
    return onDrive("getSoftwareVersion",
                   [&](Drive& drive) { return readField(drive, at(objects::SOFTWARE_VERSION, 0), version); });
}

int Controller::getHardwareNumber(std::uint32_t& number) {
    // Hardware number and revision are subs 1 and 2 of the same object.
    return onDrive("getHardwareNumber",
                   [&](Drive& drive) { return readField(drive, at(objects::HARDWARE, 1), number); });
}

int Controller::getHardwareRevision(std::uint32_t& revision) {
    return onDrive("getHardwareRevision",
                   [&](Drive& drive) { return readField(drive, at(objects::HARDWARE, 2), revision); });
}

int Controller::getSupplyState(const std::uint32_t& supply, bool& enabled) {
    return onDrive("getSupplyState", [&](Drive& drive) {
        // A supply of 2 or more is rejected before the cast, so no sub past 2 is addressed.
        return validSupply(supply)
                   ? readField(drive, at(objects::SUPPLY_STATE, static_cast<std::uint8_t>(supply + 1)),
                               enabled)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

int Controller::setSupplyState(const std::uint32_t& supply, const bool& enabled) {
    return onDrive("setSupplyState", [&](Drive& drive) {
        return validSupply(supply)
                   ? ObjectWrites(drive)
                         .field(at(objects::SUPPLY_STATE, static_cast<std::uint8_t>(supply + 1)), enabled)
                         .commit()
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

int Controller::getExternalBrakePresence(bool& presence) {
    return onDrive("getExternalBrakePresence",
                   [&](Drive& drive) { return readField(drive, at(objects::EXTERNAL_BRAKE, 0), presence); });
}

int Controller::setExternalBrakePresence(const bool& presence) {
    return onDrive("setExternalBrakePresence", [&](Drive& drive) {
        return ObjectWrites(drive).field(at(objects::EXTERNAL_BRAKE, 0), presence).commit();
    });
}

int Controller::getPolarity(bool& polarity) {
    return onDrive("getPolarity", [&](Drive& drive) {
        std::uint8_t bits = 0;
        // Read as a byte rather than a bool because the object holds bit flags.
        const int status = readField(drive, at(objects::POLARITY, 0), bits);
        if (status == STATUS_OK) {
            // Any nonzero byte counts as inverted, so a value with only one of the two polarity
            // bits set still reads as true.
            polarity = bits != 0;
        }
        return status;
    });
}

int Controller::setPolarity(const bool& polarity) {
    return onDrive("setPolarity", [&](Drive& drive) {
        return ObjectWrites(drive)
            .field(at(objects::POLARITY, 0), polarity ? POLARITY_INVERTED : std::uint8_t{0})
            .commit();
    });
}

int Controller::getVelocityModeParameters(VelocityModeParameters& parameters) {
    return onDrive("getVelocityModeParameters", [&](Drive& drive) {
        // Twelve values come from six objects, two subs each, read pair by pair in the listed
        // order into a local copy.
        VelocityModeParameters read;
        return ObjectReads(drive)
            .field(at(objects::VELOCITY_MIN_MAX_AMOUNT, 1), read.minAmount)
            .field(at(objects::VELOCITY_MIN_MAX_AMOUNT, 2), read.maxAmount)
            .field(at(objects::VELOCITY_ACCELERATION, 1), read.accelerationDeltaSpeed)
            .field(at(objects::VELOCITY_ACCELERATION, 2), read.accelerationDeltaTime)
            .field(at(objects::VELOCITY_DECELERATION, 1), read.decelerationDeltaSpeed)
            .field(at(objects::VELOCITY_DECELERATION, 2), read.decelerationDeltaTime)
            .field(at(objects::VELOCITY_QUICK_STOP, 1), read.quickStopDeltaSpeed)
            .field(at(objects::VELOCITY_QUICK_STOP, 2), read.quickStopDeltaTime)
            .field(at(objects::SET_POINT_FACTOR, 1), read.setPointFactorNumerator)
            .field(at(objects::SET_POINT_FACTOR, 2), read.setPointFactorDenominator)
            .field(at(objects::DIMENSION_FACTOR, 1), read.dimensionFactorNumerator)
            .field(at(objects::DIMENSION_FACTOR, 2), read.dimensionFactorDenominator)
            .into(parameters, read);
    });
}

int Controller::setVelocityModeParameters(const VelocityModeParameters& parameters) {
    return onDrive("setVelocityModeParameters", [&](Drive& drive) {
        // Writes the same twelve fields in the order the getter reads them and returns commit()'s
        // status.
        return ObjectWrites(drive)
            .field(at(objects::VELOCITY_MIN_MAX_AMOUNT, 1), parameters.minAmount)
            .field(at(objects::VELOCITY_MIN_MAX_AMOUNT, 2), parameters.maxAmount)
            .field(at(objects::VELOCITY_ACCELERATION, 1), parameters.accelerationDeltaSpeed)
            .field(at(objects::VELOCITY_ACCELERATION, 2), parameters.accelerationDeltaTime)
            .field(at(objects::VELOCITY_DECELERATION, 1), parameters.decelerationDeltaSpeed)
            .field(at(objects::VELOCITY_DECELERATION, 2), parameters.decelerationDeltaTime)
            .field(at(objects::VELOCITY_QUICK_STOP, 1), parameters.quickStopDeltaSpeed)
            .field(at(objects::VELOCITY_QUICK_STOP, 2), parameters.quickStopDeltaTime)
            .field(at(objects::SET_POINT_FACTOR, 1), parameters.setPointFactorNumerator)
            .field(at(objects::SET_POINT_FACTOR, 2), parameters.setPointFactorDenominator)
            .field(at(objects::DIMENSION_FACTOR, 1), parameters.dimensionFactorNumerator)
            .field(at(objects::DIMENSION_FACTOR, 2), parameters.dimensionFactorDenominator)
            .commit();
    });
}

}  // namespace qor::gxlcore
