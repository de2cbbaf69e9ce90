/*
 * Fixes, in one place, the object indices that the core's operations read and write on the
 * simulated drive, plus at(), which builds the ObjectAddress for an index and sub-index.
 */
#pragma once

#include <cstdint>

#include "qor/gxlcore/ObjectAddress.hpp"

// The objects of the simulated drive behind each core operation.
namespace qor::gxlcore::objects {

// The index goes in the top 16 bits, the sub-index in the next 8, and the length byte is left at
// 0: at(0x1018, 1) is 0x10180100.
constexpr ObjectAddress at(std::uint16_t index, std::uint8_t subIndex) {
    return (static_cast<ObjectAddress>(index) << 16) | (static_cast<ObjectAddress>(subIndex) << 8);
}

constexpr std::uint16_t SOFTWARE_VERSION = 0x100A;
constexpr std::uint16_t STORE_PARAMETERS = 0x1010;
constexpr std::uint16_t RESTORE_DEFAULTS = 0x1011;
constexpr std::uint16_t SYNC_COB_ID = 0x1005;
constexpr std::uint16_t EMCY_COB_ID = 0x1014;
constexpr std::uint16_t PRODUCER_HEARTBEAT_TIME = 0x1017;
constexpr std::uint16_t IDENTITY = 0x1018;
constexpr std::uint16_t ERROR_BEHAVIOR = 0x1029;
// Numbered from 1: SDO server 1 is 0x1200. RPDO_COMMUNICATION, SDI, SLS, SLSA and SBC follow the
// same rule.
constexpr std::uint16_t SDO_SERVER = 0x1200;          // + number - 1
// SRDO number n sits at 0x1300 + n and its mapping at 0x1380 + n. SRDOSignature.cpp and
// SimulatedDrive.cpp spell out these bases as their own literals, so change them together.
constexpr std::uint16_t SRDO_COMMUNICATION = 0x1300;  // + number
constexpr std::uint16_t SRDO_MAPPING = 0x1380;        // + number
constexpr std::uint16_t RPDO_COMMUNICATION = 0x1400;  // + number - 1
constexpr std::uint16_t RPDO_MAPPING = 0x1600;
constexpr std::uint16_t TPDO_COMMUNICATION = 0x1800;
constexpr std::uint16_t TPDO_MAPPING = 0x1A00;
constexpr std::uint16_t PRODUCT_REFERENCE = 0x2001;
constexpr std::uint16_t HARDWARE = 0x2002;        // sub 1 number, sub 2 revision
constexpr std::uint16_t SUPPLY_STATE = 0x2010;    // sub supply + 1
constexpr std::uint16_t NET_PARAMETERS = 0x2020;  // sub 1 bit timing, 2 node id, 3 RT flag
constexpr std::uint16_t PID_PROFILE = 0x2100;
// This object and the safety objects at 0x2640 to 0x266F and 0x2700 to 0x27FF can be written only
// while the drive is pre-operational.
constexpr std::uint16_t SRDO_VALID_FLAGS = 0x2630;             // sub SRDO number
constexpr std::uint16_t SAFETY_CONTROL_WORD_MAPPING = 0x2640;  // + id
constexpr std::uint16_t SAFETY_STATUS_WORD_MAPPING = 0x2660;   // + id
constexpr std::uint16_t STO = 0x2700;
constexpr std::uint16_t SMS = 0x2710;
constexpr std::uint16_t SDI = 0x2720;   // + number - 1
constexpr std::uint16_t SLS = 0x2730;   // + number - 1
constexpr std::uint16_t SLSA = 0x2740;  // + number - 1
constexpr std::uint16_t SBC = 0x2750;   // + number - 1
constexpr std::uint16_t EXTERNAL_BRAKE = 0x2760;
constexpr std::uint16_t VELOCITY_MIN_MAX_AMOUNT = 0x6046;
constexpr std::uint16_t VELOCITY_ACCELERATION = 0x6048;
constexpr std::uint16_t VELOCITY_DECELERATION = 0x6049;
constexpr std::uint16_t VELOCITY_QUICK_STOP = 0x604A;
constexpr std::uint16_t SET_POINT_FACTOR = 0x604B;
constexpr std::uint16_t DIMENSION_FACTOR = 0x604C;
constexpr std::uint16_t POLARITY = 0x607E;

}  // namespace qor::gxlcore::objects
