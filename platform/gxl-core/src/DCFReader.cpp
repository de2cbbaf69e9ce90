#include <utility>
#include <vector>

#include "qor/gxlcore/DCFFile.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::gxlcore {

namespace {

using Write = std::pair<ObjectAddress, tools::EDSValue>;

int check(const tools::EDSObject& object, std::uint8_t nodeId, const canopencore::SimulatedDrive& drive,
          std::vector<Write>& writes) {
    if (!object.parameterValue) {
        return STATUS_OK;
    }
    const ObjectAddress address = canopencore::ObjectDictionary::addressOf(object.index, object.subIndex);
    const canopencore::DictionaryEntry* entry = drive.dictionary().find(address);
    if (entry == nullptr) {
        return STATUS_NO_SUCH_OBJECT;
    }
    if (entry->object->dataType != object.dataType) {
        return STATUS_TYPE_MISMATCH;
    }
    tools::EDSValue value;
    if (!tools::decodeEDSValue(object.dataType, *object.parameterValue, nodeId, value)) {
        return STATUS_OUT_OF_LIMITS;
    }
    // A DCF repeats the values of read-only objects and of the store commands: only a change is a write
    // there. Writable values are all written, in file order, so that 0x13FE ends as the file says after
    // the SRDO writes that clear it.
    const std::string& access = entry->object->accessType;
    const bool writable =
        access != "ro" && access != "const" && !canopencore::SimulatedDrive::isCommand(address);
    if (!writable && value == entry->value) {
        return STATUS_OK;
    }
    if (const int status = drive.checkWrite(address, value); status != STATUS_OK) {
        return status;
    }
    writes.emplace_back(address, value);
    return STATUS_OK;
}

}  // namespace

int readDCF(const std::string& path, canopencore::SimulatedDrive& drive) {
    tools::EDSParser dcf;
    if (const int status = dcf.load(path); status != STATUS_OK) {
        return status;
    }
    const auto& commissioning = dcf.getCommissioning();
    const std::uint8_t nodeId =
        commissioning && commissioning->nodeId ? *commissioning->nodeId : drive.nodeId();
    std::vector<Write> writes;
    bool holdsValues = false;
    for (const auto& object : dcf.getObjects()) {
        holdsValues = holdsValues || object.parameterValue;
        if (const int status = check(object, nodeId, drive, writes); status != STATUS_OK) {
            return status;
        }
        for (const auto& sub : object.subObjects) {
            holdsValues = holdsValues || sub.parameterValue;
            if (const int status = check(sub, nodeId, drive, writes); status != STATUS_OK) {
                return status;
            }
        }
    }
    // An empty file, an EDS or any other INI text is no configuration to apply.
    if (!holdsValues) {
        return STATUS_FILE_ERROR;
    }
    for (const auto& [address, value] : writes) {
        if (const int status = drive.write(address, value); status != STATUS_OK) {
            return status;
        }
    }
    return STATUS_OK;
}

}  // namespace qor::gxlcore
