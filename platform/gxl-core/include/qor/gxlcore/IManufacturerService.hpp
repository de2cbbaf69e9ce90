/*
 * An abstract interface to manufacturer-specific drive data: a five-value PID record, the product
 * reference, the software version, the hardware number and revision, the on or off state of two
 * supplies, and whether an external brake is present. The reference, version, number and revision
 * have getters only. Every method returns an int status and passes values through references.
 */
#pragma once

#include <cstdint>
#include <string>

namespace qor::gxlcore {

class IManufacturerService {
public:
    struct PIDProfile {
        std::uint32_t proportional = 0;
        std::uint32_t integral = 0;
        std::uint32_t derivative = 0;
        std::uint32_t integralAntiWindupTimeConstant = 0;
        std::uint32_t derivativeFilterTimeConstant = 0;
    };

    virtual ~IManufacturerService() = default;

    virtual int getPIDProfile(PIDProfile& profile) = 0;
    virtual int setPIDProfile(const PIDProfile& profile) = 0;
    virtual int getProductReference(std::string& reference) = 0;
    virtual int getSoftwareVersion(std::string& version) = 0;
    virtual int getHardwareNumber(std::uint32_t& number) = 0;
    virtual int getHardwareRevision(std::uint32_t& revision) = 0;
    // supply 0: CAN supply, 1: CAN I/O supply.
    virtual int getSupplyState(const std::uint32_t& supply, bool& enabled) = 0;
    virtual int setSupplyState(const std::uint32_t& supply, const bool& enabled) = 0;
    virtual int getExternalBrakePresence(bool& presence) = 0;
    virtual int setExternalBrakePresence(const bool& presence) = 0;
};

}  // namespace qor::gxlcore
