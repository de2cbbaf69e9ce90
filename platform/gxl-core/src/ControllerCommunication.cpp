/*
 * Implements the controller's communication accessors on top of the simulated drive's object
 * dictionary. Each public method runs its work in onDrive and validates numeric arguments, such as
 * channel or subindex, before any index is built. Getters read fields into a local struct; setters
 * queue writes on ObjectWrites and return commit()'s status. SDO and PDO channels 1 to 4 map to
 * consecutive object indices from a base. The PDO helpers split and merge the COB-ID's bit 31
 * while keeping the object's other bits, and rewrite a mapping record as a whole.
 */
#include "qor/canopencore/CommunicationParameterRules.hpp"
#include "qor/gxlcore/Controller.hpp"
#include "qor/gxlcore/DriveObjects.hpp"
#include "qor/gxlcore/ObjectFields.hpp"

// Identity, store and restore, NMT, communication settings, error behaviour, SDO servers and PDOs.
namespace qor::gxlcore {

namespace {

using objects::at;
using Drive = canopencore::SimulatedDrive;

constexpr std::uint32_t SAVE_SIGNATURE = 0x65766173;  // "save"
constexpr std::uint32_t LOAD_SIGNATURE = 0x64616F6C;  // "load"
constexpr std::uint32_t COB_ID_INVALID = 0x80000000;  // bit 31: the PDO is disabled
// Channel numbers are one-based; the four accepted numbers select four consecutive objects.
constexpr std::uint32_t CHANNELS = 4;

bool validChannel(std::uint32_t number) {
    return number >= 1 && number <= CHANNELS;
}

// Number 1 maps to base itself and number 3 to base + 2; callers check validChannel first, since 0
// would yield base - 1.
std::uint16_t channelIndex(std::uint16_t base, std::uint32_t number) {
    return static_cast<std::uint16_t>(base + number - 1);
}

// Reads sub 1 (the raw COB-ID), sub 2 and sub 5 in that order and stops at the first failure; the
// caller's struct is assigned only after all three succeed.
int readPDOCommunication(Drive& drive, std::uint16_t index,
                         ICommunicationService::PDOCommunication& communication) {
    std::uint32_t cobId = 0;
    ICommunicationService::PDOCommunication read;
    if (const int status = readField(drive, at(index, 1), cobId); status != STATUS_OK) {
        return status;
    }
    if (const int status = readField(drive, at(index, 2), read.transmissionType); status != STATUS_OK) {
        return status;
    }
    if (const int status = readField(drive, at(index, 5), read.eventTimer); status != STATUS_OK) {
        return status;
    }
    // cobIdField takes the identifier part of the raw word, while enable comes from bit 31 alone:
    // bit set gives enable 0, bit clear gives 1.
    read.cobId = cobIdField(cobId);
    read.enable = (cobId & COB_ID_INVALID) == 0 ? 1 : 0;
    communication = read;
    return STATUS_OK;
}

// Reads the current COB-ID first so withCobIdField can merge the new identifier into the bits the
// object already holds; if that read fails, nothing is written.
int writePDOCommunication(Drive& drive, std::uint16_t index,
                          const ICommunicationService::PDOCommunication& communication) {
    std::uint32_t cobId = 0;
    if (const int status = readField(drive, at(index, 1), cobId); status != STATUS_OK) {
        return status;
    }
    // Bit 31 is the record's enable flag; the bits between it and the field stay as the object holds them.
    const std::uint32_t written = (withCobIdField(cobId, communication.cobId) & ~COB_ID_INVALID) |
                                  (communication.enable == 0 ? COB_ID_INVALID : 0);
    // Example: enable 0 sets bit 31 even if the merged word had it clear, and any nonzero enable
    // clears it. The three fields go through one ObjectWrites, and commit() gives the result.
    return ObjectWrites(drive)
        .field(at(index, 1), written)
        .field(at(index, 2), communication.transmissionType)
        .field(at(index, 5), communication.eventTimer)
        .commit();
}

// Sub 0 holds the entry count and subs 1 to count hold the mapped entries; with count 0 the loop
// does nothing and entries stays empty. The caller's mapping changes only when every read
// succeeds.
int readPDOMapping(Drive& drive, std::uint16_t index, ICommunicationService::PDOMapping& mapping) {
    ICommunicationService::PDOMapping read;
    if (const int status = readField(drive, at(index, 0), read.count); status != STATUS_OK) {
        return status;
    }
    for (unsigned sub = 1; sub <= read.count; ++sub) {
        ObjectAddress entry = 0;
        if (const int status = readField(drive, at(index, static_cast<std::uint8_t>(sub)), entry);
            status != STATUS_OK) {
            return status;
        }
        read.entries.push_back(entry);
    }
    mapping = read;
    return STATUS_OK;
}

// The mapping is replaced whole: entries past the given ones are cleared, and the drive takes it only
// when the entries 1 to count then form a mapping it can send.
int writePDOMapping(Drive& drive, std::uint16_t index, const ICommunicationService::PDOMapping& mapping) {
    // Pads with zeros while the object has a next subindex, stopping at 255 entries so the
    // subindex still fits in uint8. Example: two given entries and an object with subs 1 to 8 give
    // eight entries, with subs 3 to 8 written as 0.
    std::vector<ObjectAddress> entries = mapping.entries;
    while (drive.dictionary().find(at(index, static_cast<std::uint8_t>(entries.size() + 1))) != nullptr &&
           entries.size() < 0xFF) {
        entries.push_back(0);
    }
    ObjectWrites writes(drive);
    // The count is queued for sub 0 first; given entries beyond count are still written to their
    // subs.
    writes.field(at(index, 0), mapping.count);
    for (std::size_t sub = 1; sub <= entries.size(); ++sub) {
        writes.field(at(index, static_cast<std::uint8_t>(sub)), entries[sub - 1]);
    }
    // A count larger than the padded list marks the write set STATUS_OUT_OF_LIMITS. Otherwise only
    // the first count entries are checked, so count 2 checks entries 1 and 2 even when a third was
    // supplied.
    writes.require(mapping.count <= entries.size()
                       ? canopencore::checkMappedObjects({entries.begin(), entries.begin() + mapping.count})
                       : static_cast<int>(STATUS_OUT_OF_LIMITS));
    return writes.commit();
}

}  // namespace

// Reads identity subs 1 to 4 into a local copy through pointers to its members; the first failing
// read returns its status and leaves identity unchanged.
int Controller::getIdentity(IdentityInfo& identity) {
    return onDrive("getIdentity", [&](Drive& drive) {
        IdentityInfo read;
        for (const auto& [sub, field] :
             {std::pair{1, &read.vendorId}, std::pair{2, &read.productCode},
              std::pair{3, &read.revisionNumber}, std::pair{4, &read.serialNumber}}) {
            if (const int status =
                    readField(drive, at(objects::IDENTITY, static_cast<std::uint8_t>(sub)), *field);
                status != STATUS_OK) {
                return status;
            }
        }
        identity = read;
        return static_cast<int>(STATUS_OK);
    });
}

// subIndex is passed through unchecked: SAVE_SIGNATURE is written to that sub of the store object,
// and whether the sub exists is left to the dictionary and commit().
int Controller::storeParameters(const std::uint8_t& subIndex) {
    return onDrive("storeParameters", [&](Drive& drive) {
        return ObjectWrites(drive).field(at(objects::STORE_PARAMETERS, subIndex), SAVE_SIGNATURE).commit();
    });
}

// Same pattern with LOAD_SIGNATURE on the restore object.
int Controller::restoreDefaultParameters(const std::uint8_t& subIndex) {
    return onDrive("restoreDefaultParameters", [&](Drive& drive) {
        return ObjectWrites(drive).field(at(objects::RESTORE_DEFAULTS, subIndex), LOAD_SIGNATURE).commit();
    });
}

// Commands above 0xFF are rejected rather than cast, since the cast would drop the high bits and
// 0x101 would reach the drive as 0x01.
int Controller::sendNMTCommand(const NMTCommand& command) {
    return onDrive("sendNMTCommand", [&](Drive& drive) {
        return command > 0xFF ? static_cast<int>(STATUS_INVALID_ARGUMENT)
                              : drive.command(static_cast<std::uint8_t>(command));
    });
}

// Subs 1 to 3 of the net-parameter object are read into a local copy; into() takes both the
// caller's struct and that copy and yields the status.
int Controller::getNetParameters(NetParameters& parameters) {
    return onDrive("getNetParameters", [&](Drive& drive) {
        NetParameters read;
        return ObjectReads(drive)
            .field(at(objects::NET_PARAMETERS, 1), read.bitTiming)
            .field(at(objects::NET_PARAMETERS, 2), read.nodeId)
            .field(at(objects::NET_PARAMETERS, 3), read.rtActivated)
            .into(parameters, read);
    });
}

int Controller::setNetParameters(const NetParameters& parameters) {
    return onDrive("setNetParameters", [&](Drive& drive) {
        return ObjectWrites(drive)
            .field(at(objects::NET_PARAMETERS, 1), parameters.bitTiming)
            .field(at(objects::NET_PARAMETERS, 2), parameters.nodeId)
            .field(at(objects::NET_PARAMETERS, 3), parameters.rtActivated)
            .commit();
    });
}

// The SYNC COB-ID goes through cobId() rather than field(), unlike the heartbeat time; both sit at
// sub 0 of their own object.
int Controller::getComParameters(ComParameters& parameters) {
    return onDrive("getComParameters", [&](Drive& drive) {
        ComParameters read;
        return ObjectReads(drive)
            .cobId(at(objects::SYNC_COB_ID, 0), read.syncCobId)
            .field(at(objects::PRODUCER_HEARTBEAT_TIME, 0), read.producerTime)
            .into(parameters, read);
    });
}

int Controller::setComParameters(const ComParameters& parameters) {
    return onDrive("setComParameters", [&](Drive& drive) {
        return ObjectWrites(drive)
            .cobId(at(objects::SYNC_COB_ID, 0), parameters.syncCobId)
            .field(at(objects::PRODUCER_HEARTBEAT_TIME, 0), parameters.producerTime)
            .commit();
    });
}

// subIndex is range-checked before the cast to uint8, so 257 is rejected instead of wrapping to
// sub 1. behavior is set only on a successful read, by a plain cast of the stored int32.
int Controller::getErrorBehavior(const std::uint32_t& subIndex, ErrorBehavior& behavior) {
    return onDrive("getErrorBehavior", [&](Drive& drive) {
        if (subIndex < 1 || subIndex > 3) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        std::int32_t value = 0;
        const int status =
            readField(drive, at(objects::ERROR_BEHAVIOR, static_cast<std::uint8_t>(subIndex)), value);
        if (status == STATUS_OK) {
            behavior = static_cast<ErrorBehavior>(value);
        }
        return status;
    });
}

// Uses the same 1 to 3 range check, and the enum is written as int32, the type getErrorBehavior
// reads back.
int Controller::setErrorBehavior(const std::uint32_t& subIndex, const ErrorBehavior& behavior) {
    return onDrive("setErrorBehavior", [&](Drive& drive) {
        if (subIndex < 1 || subIndex > 3) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        return ObjectWrites(drive)
            .field(at(objects::ERROR_BEHAVIOR, static_cast<std::uint8_t>(subIndex)),
                   static_cast<std::int32_t>(behavior))
            .commit();
    });
}

// Subs 1 and 2 hold the client-to-server and server-to-client COB-IDs, and both are read through
// cobId().
int Controller::getSDOServerParameters(const std::uint32_t& number, SDOServerParameters& parameters) {
    return onDrive("getSDOServerParameters", [&](Drive& drive) {
        if (!validChannel(number)) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const std::uint16_t index = channelIndex(objects::SDO_SERVER, number);
        SDOServerParameters read;
        return ObjectReads(drive)
            .cobId(at(index, 1), read.cobIdClientServer)
            .cobId(at(index, 2), read.cobIdServerClient)
            .into(parameters, read);
    });
}

// Mirrors the getter, with the same channel check and the same subs.
int Controller::setSDOServerParameters(const std::uint32_t& number, const SDOServerParameters& parameters) {
    return onDrive("setSDOServerParameters", [&](Drive& drive) {
        if (!validChannel(number)) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const std::uint16_t index = channelIndex(objects::SDO_SERVER, number);
        return ObjectWrites(drive)
            .cobId(at(index, 1), parameters.cobIdClientServer)
            .cobId(at(index, 2), parameters.cobIdServerClient)
            .commit();
    });
}

// The PDO accessors share one shape: validChannel first, then the helper on base + number - 1. An
// invalid number returns STATUS_INVALID_ARGUMENT without any dictionary access.
int Controller::getRPDOCommunication(const std::uint32_t& number, PDOCommunication& communication) {
    return onDrive("getRPDOCommunication", [&](Drive& drive) {
        return validChannel(number)
                   ? readPDOCommunication(drive, channelIndex(objects::RPDO_COMMUNICATION, number),
                                          communication)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

// The write keeps COB-ID bits outside the identifier and bit 31, because writePDOCommunication
// reads the old word first.
int Controller::setRPDOCommunication(const std::uint32_t& number, const PDOCommunication& communication) {
    return onDrive("setRPDOCommunication", [&](Drive& drive) {
        return validChannel(number)
                   ? writePDOCommunication(drive, channelIndex(objects::RPDO_COMMUNICATION, number),
                                           communication)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

int Controller::getTPDOCommunication(const std::uint32_t& number, PDOCommunication& communication) {
    return onDrive("getTPDOCommunication", [&](Drive& drive) {
        return validChannel(number)
                   ? readPDOCommunication(drive, channelIndex(objects::TPDO_COMMUNICATION, number),
                                          communication)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

int Controller::setTPDOCommunication(const std::uint32_t& number, const PDOCommunication& communication) {
    return onDrive("setTPDOCommunication", [&](Drive& drive) {
        return validChannel(number)
                   ? writePDOCommunication(drive, channelIndex(objects::TPDO_COMMUNICATION, number),
                                           communication)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

int Controller::getRPDOMapping(const std::uint32_t& number, PDOMapping& mapping) {
    return onDrive("getRPDOMapping", [&](Drive& drive) {
        return validChannel(number)
                   ? readPDOMapping(drive, channelIndex(objects::RPDO_MAPPING, number), mapping)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

// Replaces the whole mapping record; writePDOMapping pads it and checks count against the entries.
int Controller::setRPDOMapping(const std::uint32_t& number, const PDOMapping& mapping) {
    return onDrive("setRPDOMapping", [&](Drive& drive) {
        return validChannel(number)
                   ? writePDOMapping(drive, channelIndex(objects::RPDO_MAPPING, number), mapping)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

int Controller::getTPDOMapping(const std::uint32_t& number, PDOMapping& mapping) {
    return onDrive("getTPDOMapping", [&](Drive& drive) {
        return validChannel(number)
                   ? readPDOMapping(drive, channelIndex(objects::TPDO_MAPPING, number), mapping)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

// Same as setRPDOMapping, applied to the TPDO mapping base.
int Controller::setTPDOMapping(const std::uint32_t& number, const PDOMapping& mapping) {
    return onDrive("setTPDOMapping", [&](Drive& drive) {
        return validChannel(number)
                   ? writePDOMapping(drive, channelIndex(objects::TPDO_MAPPING, number), mapping)
                   : static_cast<int>(STATUS_INVALID_ARGUMENT);
    });
}

}  // namespace qor::gxlcore
