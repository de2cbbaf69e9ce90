/*
 * Declares typed get and set access to one dictionary object per call. Every method returns an int
 * status, and a getter delivers its result through its reference parameter. There is one method
 * pair per C++ type: string, signed and unsigned integers of 8 to 64 bits, float, double and bool.
 */
#pragma once

#include <cstdint>
#include <string>

#include "qor/gxlcore/ObjectAddress.hpp"

namespace qor::gxlcore {

// Typed access to single objects; an address is accepted with its length byte set or cleared.
class ICANOpenService {
public:
    // Virtual, so an implementation is destroyed properly through an ICANOpenService pointer.
    virtual ~ICANOpenService() = default;

    virtual int getValueString(const ObjectAddress& address, std::string& value) = 0;
    // On the simulated drive, a visible string containing a control character is refused as out of
    // limits.
    virtual int setValueString(const ObjectAddress& address, const std::string& value) = 0;
    virtual int getValueInt64(const ObjectAddress& address, std::int64_t& value) = 0;
    virtual int setValueInt64(const ObjectAddress& address, const std::int64_t& value) = 0;
    virtual int getValueInt32(const ObjectAddress& address, std::int32_t& value) = 0;
    virtual int setValueInt32(const ObjectAddress& address, const std::int32_t& value) = 0;
    virtual int getValueInt16(const ObjectAddress& address, std::int16_t& value) = 0;
    virtual int setValueInt16(const ObjectAddress& address, const std::int16_t& value) = 0;
    virtual int getValueInt8(const ObjectAddress& address, std::int8_t& value) = 0;
    virtual int setValueInt8(const ObjectAddress& address, const std::int8_t& value) = 0;
    // The drive checks a written number against the object's own type and limits, so a value that
    // fits the C++ type can still be rejected.
    virtual int getValueUInt64(const ObjectAddress& address, std::uint64_t& value) = 0;
    virtual int setValueUInt64(const ObjectAddress& address, const std::uint64_t& value) = 0;
    virtual int getValueUInt32(const ObjectAddress& address, std::uint32_t& value) = 0;
    virtual int setValueUInt32(const ObjectAddress& address, const std::uint32_t& value) = 0;
    virtual int getValueUInt16(const ObjectAddress& address, std::uint16_t& value) = 0;
    virtual int setValueUInt16(const ObjectAddress& address, const std::uint16_t& value) = 0;
    virtual int getValueUInt8(const ObjectAddress& address, std::uint8_t& value) = 0;
    virtual int setValueUInt8(const ObjectAddress& address, const std::uint8_t& value) = 0;
    virtual int getValueFloat(const ObjectAddress& address, float& value) = 0;
    virtual int setValueFloat(const ObjectAddress& address, const float& value) = 0;
    virtual int getValueDouble(const ObjectAddress& address, double& value) = 0;
    virtual int setValueDouble(const ObjectAddress& address, const double& value) = 0;
    // On the drive, boolean objects take the same variant alternative as unsigned ones.
    virtual int getValueBool(const ObjectAddress& address, bool& value) = 0;
    virtual int setValueBool(const ObjectAddress& address, const bool& value) = 0;
};

}  // namespace qor::gxlcore
