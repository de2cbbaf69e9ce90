#include "qor/canopencore/CommunicationParameterRules.hpp"

#include <cstdint>
#include <optional>

#include "qor/canopencore/Status.hpp"

namespace qor::canopencore {

namespace {

enum class Direction { Receive, Transmit };

constexpr std::uint64_t COB_ID_EXTENDED_FRAME = 0x20000000;  // bit 29: a 29-bit CAN-ID
constexpr std::uint64_t COB_ID_EXTENDED_BITS = 0x1FFFF800;   // bits 28 to 11: zero for an 11-bit CAN-ID
constexpr std::uint32_t ENTRY_LENGTH = 0xFF;
constexpr unsigned FRAME_BITS = 64;

bool within(std::uint16_t index, std::uint16_t first, std::uint16_t last) {
    return index >= first && index <= last;
}

int checkCobId(std::uint64_t cobId) {
    return (cobId & COB_ID_EXTENDED_FRAME) == 0 && (cobId & COB_ID_EXTENDED_BITS) != 0 ? STATUS_OUT_OF_LIMITS
                                                                                       : STATUS_OK;
}

// 0 to 240 synchronous, 254 and 255 event-driven; a transmit PDO also knows 252 and 253 (on request);
// the others are reserved.
int checkTransmissionType(Direction direction, std::uint64_t type) {
    const std::uint64_t firstUnreserved = direction == Direction::Transmit ? 252 : 254;
    return type <= 240 || (type >= firstUnreserved && type <= 255) ? STATUS_OK : STATUS_OUT_OF_LIMITS;
}

// An SRDO entry (no PDO direction) needs only an object of the drive with its length.
int checkMappingEntry(const ObjectDictionary& dictionary, std::optional<Direction> pdo, std::uint64_t entry) {
    if (entry == 0) {
        return STATUS_OK;
    }
    const auto address = static_cast<ObjectAddress>(entry);
    const DictionaryEntry* mapped = dictionary.find(address & ~ENTRY_LENGTH);
    if (mapped == nullptr) {
        return STATUS_NO_SUCH_OBJECT;
    }
    const tools::EDSObject& object = *mapped->object;
    const bool readable = object.accessType != "wo";
    const bool writable = object.accessType != "ro" && object.accessType != "const";
    // A receive PDO writes the objects it maps, a transmit PDO reads them.
    if (pdo && (!object.pdoMapping || !(*pdo == Direction::Receive ? writable : readable))) {
        return STATUS_ACCESS_DENIED;
    }
    const unsigned bits = tools::edsTypeInfo(object.dataType).bits;
    return bits != 0 && (address & ENTRY_LENGTH) == bits ? STATUS_OK : STATUS_TYPE_MISMATCH;
}

}  // namespace

int checkCommunicationParameter(const ObjectDictionary& dictionary, ObjectAddress address,
                                const tools::EDSValue& value) {
    const auto* number = std::get_if<std::uint64_t>(&value);
    if (number == nullptr) {
        return STATUS_OK;
    }
    const auto index = static_cast<std::uint16_t>(address >> 16);
    const auto subIndex = static_cast<std::uint8_t>(address >> 8);
    if (within(index, 0x1200, 0x127F)) {  // SDO server parameters
        return subIndex == 1 || subIndex == 2 ? checkCobId(*number) : STATUS_OK;
    }
    if (within(index, 0x1400, 0x15FF) || within(index, 0x1800, 0x19FF)) {  // PDO communication
        const Direction direction = index >= 0x1800 ? Direction::Transmit : Direction::Receive;
        if (subIndex == 1) {
            return checkCobId(*number);
        }
        return subIndex == 2 ? checkTransmissionType(direction, *number) : STATUS_OK;
    }
    if (within(index, 0x1600, 0x17FF) || within(index, 0x1A00, 0x1BFF)) {  // PDO mapping
        const Direction direction = index >= 0x1A00 ? Direction::Transmit : Direction::Receive;
        return subIndex == 0 ? STATUS_OK : checkMappingEntry(dictionary, direction, *number);
    }
    if (within(index, 0x1381, 0x13C0)) {  // SRDO mapping: normal and inverted data in pairs
        if (subIndex == 0) {
            return *number % 2 == 0 ? STATUS_OK : STATUS_OUT_OF_LIMITS;
        }
        return checkMappingEntry(dictionary, std::nullopt, *number);
    }
    return STATUS_OK;
}

int checkMappedObjects(const std::vector<ObjectAddress>& mapped) {
    unsigned bits = 0;
    for (const ObjectAddress entry : mapped) {
        if (entry == 0) {
            return STATUS_OUT_OF_LIMITS;
        }
        bits += entry & ENTRY_LENGTH;
    }
    return bits <= FRAME_BITS ? STATUS_OK : STATUS_OUT_OF_LIMITS;
}

}  // namespace qor::canopencore
