/*
 * An abstract interface for reading and writing a drive's communication records: identity, network
 * and communication parameters, SDO server COB-IDs, and the communication and mapping records of
 * the receive and transmit PDOs. Getters fill a record that the caller owns, and setters take a
 * whole record. Each method returns an int status. Indexed records take a number as their first
 * argument.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "qor/gxlcore/ObjectAddress.hpp"

namespace qor::gxlcore {

class ICommunicationService {
public:
    // Object 0x1018, sub-indexes 1 to 4.
    struct IdentityInfo {
        std::uint32_t vendorId = 0;
        std::uint32_t productCode = 0;
        std::uint32_t revisionNumber = 0;
        std::uint32_t serialNumber = 0;
    };

    struct NetParameters {
        std::int32_t bitTiming = 0;
        std::uint8_t nodeId = 0;
        bool rtActivated = false;
    };

    struct ComParameters {
        std::uint16_t syncCobId = 0;
        std::uint16_t producerTime = 0;
    };

    struct SDOServerParameters {
        std::uint16_t cobIdClientServer = 0;
        std::uint16_t cobIdServerClient = 0;
    };

    struct PDOCommunication {
        // Only the 16-bit COB-ID field. ObjectFields keeps the flag bits above it in the object,
        // outside the record.
        std::uint16_t cobId = 0;
        std::uint8_t enable = 0;  // 0 = disabled
        // Held as 32 bits, although its companion fields are narrower.
        std::uint32_t transmissionType = 0;
        std::uint16_t eventTimer = 0;
    };

    struct PDOMapping {
        std::uint8_t count = 0;
        // Each entry packs the index, sub-index and bit length as ObjectAddress describes. For
        // example, 0x60400010 is index 0x6040, sub-index 0x00, 16 bits.
        std::vector<ObjectAddress> entries;
    };

    virtual ~ICommunicationService() = default;

    virtual int getIdentity(IdentityInfo& identity) = 0;
    // subIndex 1: all parameters.
    virtual int storeParameters(const std::uint8_t& subIndex) = 0;
    virtual int restoreDefaultParameters(const std::uint8_t& subIndex) = 0;

    virtual int getNetParameters(NetParameters& parameters) = 0;
    virtual int setNetParameters(const NetParameters& parameters) = 0;
    virtual int getComParameters(ComParameters& parameters) = 0;
    virtual int setComParameters(const ComParameters& parameters) = 0;
    // SDO and PDO numbers run from 1 to 4.
    virtual int getSDOServerParameters(const std::uint32_t& number, SDOServerParameters& parameters) = 0;
    virtual int setSDOServerParameters(const std::uint32_t& number,
                                       const SDOServerParameters& parameters) = 0;
    virtual int getRPDOCommunication(const std::uint32_t& number, PDOCommunication& communication) = 0;
    // A setter takes the full record for that PDO number.
    virtual int setRPDOCommunication(const std::uint32_t& number, const PDOCommunication& communication) = 0;
    virtual int getTPDOCommunication(const std::uint32_t& number, PDOCommunication& communication) = 0;
    virtual int setTPDOCommunication(const std::uint32_t& number, const PDOCommunication& communication) = 0;
    virtual int getRPDOMapping(const std::uint32_t& number, PDOMapping& mapping) = 0;
    virtual int setRPDOMapping(const std::uint32_t& number, const PDOMapping& mapping) = 0;
    virtual int getTPDOMapping(const std::uint32_t& number, PDOMapping& mapping) = 0;
    virtual int setTPDOMapping(const std::uint32_t& number, const PDOMapping& mapping) = 0;
};

}  // namespace qor::gxlcore
