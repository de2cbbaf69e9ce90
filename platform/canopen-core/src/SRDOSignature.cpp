/*
 * Computes the 16-bit signature of one SRDO. Selected communication and mapping sub-objects are
 * serialised into a byte buffer, least significant byte first, and run through a CRC. Any missing
 * or non-unsigned object aborts the signature and leaves the output untouched.
 */
#include "qor/canopencore/SRDOSignature.hpp"

#include "qor/gxlcore/Status.hpp"

namespace qor::canopencore {

namespace {

constexpr std::uint16_t SRDO_COMMUNICATION = 0x1300;
constexpr std::uint16_t SRDO_MAPPING = 0x1380;

// Appends the low bytes of the unsigned value, least significant first. It returns false when the
// object is absent or holds another kind, and in that case data is left as it was.
bool append(const ObjectDictionary& dictionary, std::uint16_t index, std::uint8_t subIndex, unsigned bytes,
            std::vector<std::uint8_t>& data) {
    const DictionaryEntry* entry = dictionary.find(ObjectDictionary::addressOf(index, subIndex));
    const auto* value = entry == nullptr ? nullptr : std::get_if<std::uint64_t>(&entry->value);
    if (value == nullptr) {
        return false;
    }
    for (unsigned i = 0; i < bytes; ++i) {
        data.push_back(static_cast<std::uint8_t>(*value >> (8 * i)));
    }
    return true;
}

}  // namespace

// CRC with polynomial 0x1021, start value 0, most significant bit first and no final inversion; an
// empty buffer gives 0.
std::uint16_t crc16CCITT(const std::vector<std::uint8_t>& bytes) {
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                      : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

int srdoSignature(const ObjectDictionary& dictionary, std::uint8_t number, std::uint16_t& signature) {
    const auto communication = static_cast<std::uint16_t>(SRDO_COMMUNICATION + number);
    const auto mapping = static_cast<std::uint16_t>(SRDO_MAPPING + number);
    std::vector<std::uint8_t> data;
    if (!append(dictionary, communication, 1, 1, data) || !append(dictionary, communication, 2, 2, data) ||
        !append(dictionary, communication, 3, 1, data) || !append(dictionary, communication, 5, 4, data) ||
        !append(dictionary, communication, 6, 4, data) || !append(dictionary, mapping, 0, 1, data)) {
        return gxlcore::STATUS_NO_SUCH_OBJECT;
    }
    // The count byte just appended from mapping sub-index 0 drives the loop. Each entry adds its
    // sub-index byte and then 4 bytes, so two entries make 13 + 10 = 23 bytes.
    const std::uint8_t count = data.back();
    for (unsigned sub = 1; sub <= count; ++sub) {
        data.push_back(static_cast<std::uint8_t>(sub));
        if (!append(dictionary, mapping, static_cast<std::uint8_t>(sub), 4, data)) {
            return gxlcore::STATUS_NO_SUCH_OBJECT;
        }
    }
    signature = crc16CCITT(data);
    return gxlcore::STATUS_OK;
}

}  // namespace qor::canopencore
