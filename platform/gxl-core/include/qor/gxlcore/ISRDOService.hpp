#pragma once

#include <cstdint>
#include <vector>

#include "qor/gxlcore/ObjectAddress.hpp"

namespace qor::gxlcore {

class ISRDOService {
public:
    // CiA 304 direction code: 0 deleted, 1 transmit, 2 receive.
    using SRDODirection = std::uint32_t;

    struct SRDOCommunication {
        bool valid = false;
        std::uint16_t sct = 0;  // safeguard cycle time, ms
        std::uint8_t srvt = 0;  // safety-related validation time, ms
        std::uint32_t transmissionType = 0;
        std::uint16_t cobId1 = 0;
        std::uint16_t cobId2 = 0;
    };

    struct SRDOMapping {
        std::uint8_t count = 0;
        std::vector<ObjectAddress> entries;
    };

    virtual ~ISRDOService() = default;

    // SRDO numbers 1, 2 and 9 to 16. The last argument of the getter is a value of the core
    // that callers do not use.
    virtual int getSRDOCommunication(const std::uint32_t& number, SRDODirection& direction,
                                     SRDOCommunication& communication, std::uint16_t& extra) = 0;
    virtual int setSRDOCommunication(const std::uint32_t& number, const SRDOCommunication& communication) = 0;
    virtual int getSRDOMapping(const std::uint32_t& number, SRDOMapping& mapping) = 0;
    // Marks the SRDO configuration valid and refreshes its checksums.
    virtual int commitConfiguration() = 0;
};

}  // namespace qor::gxlcore
