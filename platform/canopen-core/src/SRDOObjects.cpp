/*
 * Recognises the SRDO communication and mapping indices (base plus 1 to 64) and vets unsigned
 * values written into SRDO mapping objects. Any other object, and any other value kind, passes
 * unchecked.
 */
#include "qor/canopencore/SRDOObjects.hpp"

#include "qor/gxlcore/Status.hpp"

namespace qor::canopencore {

namespace {

constexpr std::uint16_t FIRST_SRDO = 1;
constexpr std::uint16_t LAST_SRDO = 64;

bool isMapping(std::uint16_t index) {
    return index >= SRDO_MAPPING + FIRST_SRDO && index <= SRDO_MAPPING + LAST_SRDO;
}

}  // namespace

bool isSRDOParameter(std::uint16_t index) {
    return (index >= SRDO_COMMUNICATION + FIRST_SRDO && index <= SRDO_COMMUNICATION + LAST_SRDO) ||
           isMapping(index);
}

int checkSRDOMappingValue(const ObjectDictionary& dictionary, gxlcore::ObjectAddress address,
                          const tools::EDSValue& value) {
    const auto* number = std::get_if<std::uint64_t>(&value);
    if (!isMapping(static_cast<std::uint16_t>(address >> 16)) || number == nullptr) {
        return gxlcore::STATUS_OK;
    }
    // Sub-index 0 is the entry count and is accepted only when even: 4 passes, 3 is out of limits.
    if (((address >> 8) & 0xFF) == 0) {
        return *number % 2 == 0 ? gxlcore::STATUS_OK : gxlcore::STATUS_OUT_OF_LIMITS;
    }
    if (*number == 0) {
        return gxlcore::STATUS_OK;
    }
    // An entry packs index, sub-index and bit length. For 0x60400010, object 0x6040 sub 0 is
    // looked up with the length byte cleared, and its data type must be 16 bits wide.
    const auto mapped = static_cast<gxlcore::ObjectAddress>(*number);
    const DictionaryEntry* entry = dictionary.find(mapped & 0xFFFFFF00);
    return entry != nullptr && tools::edsTypeInfo(entry->object->dataType).bits == (mapped & 0xFF)
               ? gxlcore::STATUS_OK
               : gxlcore::STATUS_OUT_OF_LIMITS;
}

}  // namespace qor::canopencore
