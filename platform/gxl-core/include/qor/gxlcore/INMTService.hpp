/*
 * Declares the interface that sends a single NMT command to the drive, chosen from the five
 * specifiers below, and returns an int status.
 */
#pragma once

#include <cstdint>

namespace qor::gxlcore {

class INMTService {
public:
    // CiA 301 NMT command specifiers.
    enum NMTCommand : std::uint32_t {
        START_REMOTE_NODE = 0x01,
        STOP_REMOTE_NODE = 0x02,
        ENTER_PRE_OPERATIONAL = 0x80,
        RESET_NODE = 0x81,
        RESET_COMMUNICATION = 0x82,
    };

    virtual ~INMTService() = default;

    virtual int sendNMTCommand(const NMTCommand& command) = 0;
};

}  // namespace qor::gxlcore
