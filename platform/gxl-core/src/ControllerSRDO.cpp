/*
 * Reads and writes the communication and mapping objects of SRDOs on the simulated drive, and
 * passes the final commit of the SRDO configuration to the drive. Each method runs its work
 * through onDrive under its own operation name and refuses numbers outside 1, 2 and 9 to 16 with
 * STATUS_INVALID_ARGUMENT. The getters read into local values and fill their outputs only when the
 * reads report STATUS_OK.
 */
#include "qor/gxlcore/Controller.hpp"
#include "qor/gxlcore/DriveObjects.hpp"
#include "qor/gxlcore/ObjectFields.hpp"

// SRDO communication, mapping and the commit of the SRDO configuration.
namespace qor::gxlcore {

namespace {

using objects::at;
using Drive = canopencore::SimulatedDrive;

// SRDOs 1, 2 and 9 to 16.
bool validSRDO(std::uint32_t number) {
    return number == 1 || number == 2 || (number >= 9 && number <= 16);
}

std::uint16_t communicationIndex(std::uint32_t number) {
    // The number is added to the base itself, so SRDO 9 lives at SRDO_COMMUNICATION + 9; the
    // mapping objects use the same offset from SRDO_MAPPING.
    return static_cast<std::uint16_t>(objects::SRDO_COMMUNICATION + number);
}

}  // namespace

int Controller::getSRDOCommunication(const std::uint32_t& number, SRDODirection& direction,
                                     SRDOCommunication& communication, std::uint16_t& extra) {
    return onDrive("getSRDOCommunication", [&](Drive& drive) {
        if (!validSRDO(number)) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const std::uint16_t index = communicationIndex(number);
        SRDODirection readDirection = 0;
        SRDOCommunication read;
        // The valid flag sits in a separate object whose sub-index is the SRDO number; subs 1 to 6
        // of the communication object hold direction, SCT, SRVT, transmission type and the two
        // COB-IDs.
        const int status =
            ObjectReads(drive)
                .field(at(objects::SRDO_VALID_FLAGS, static_cast<std::uint8_t>(number)), read.valid)
                .field(at(index, 1), readDirection)
                .field(at(index, 2), read.sct)
                .field(at(index, 3), read.srvt)
                .field(at(index, 4), read.transmissionType)
                .cobId(at(index, 5), read.cobId1)
                .cobId(at(index, 6), read.cobId2)
                .status();
        if (status == STATUS_OK) {
            direction = readDirection;
            communication = read;
            // extra reports the index of the communication object that was read.
            extra = index;
        }
        return status;
    });
}

int Controller::setSRDOCommunication(const std::uint32_t& number, const SRDOCommunication& communication) {
    return onDrive("setSRDOCommunication", [&](Drive& drive) {
        if (!validSRDO(number)) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const std::uint16_t index = communicationIndex(number);
        // Sub 1, the direction, is not part of this write; only the valid flag and subs 2 to 6 are
        // sent before commit.
        return ObjectWrites(drive)
            .field(at(objects::SRDO_VALID_FLAGS, static_cast<std::uint8_t>(number)), communication.valid)
            .field(at(index, 2), communication.sct)
            .field(at(index, 3), communication.srvt)
            .field(at(index, 4), communication.transmissionType)
            .cobId(at(index, 5), communication.cobId1)
            .cobId(at(index, 6), communication.cobId2)
            .commit();
    });
}

int Controller::getSRDOMapping(const std::uint32_t& number, SRDOMapping& mapping) {
    return onDrive("getSRDOMapping", [&](Drive& drive) {
        if (!validSRDO(number)) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const auto index = static_cast<std::uint16_t>(objects::SRDO_MAPPING + number);
        SRDOMapping read;
        ObjectReads reads(drive);
        reads.field(at(index, 0), read.count);
        // A failed count read leaves zero entries, so the loop reads nothing; a count of 3 reads
        // subs 1 to 3.
        read.entries.resize(reads.status() == STATUS_OK ? read.count : 0);
        for (std::size_t position = 0; position < read.entries.size(); ++position) {
            reads.field(at(index, static_cast<std::uint8_t>(position + 1)), read.entries[position]);
        }
        // The status is checked again after the entry reads, so mapping stays untouched unless the
        // count and the entries were read.
        if (reads.status() == STATUS_OK) {
            mapping = read;
        }
        return reads.status();
    });
}

int Controller::commitConfiguration() {
    return onDrive("commitConfiguration", [](Drive& drive) { return drive.commitSRDOConfiguration(); });
}

}  // namespace qor::gxlcore
