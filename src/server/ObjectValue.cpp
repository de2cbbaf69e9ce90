/*
 * Maps the CiA 301 data-type code of an object to the matching typed get or set call of the
 * service. Reading turns the value into text. Writing first converts the text into the exact C++
 * type with the Boolean and decimal helpers. Every call's status goes through checkStatus, and a
 * code outside the table raises runtime_error through notImplemented.
 */
#include "server/ObjectValue.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "server/BooleanValue.hpp"
#include "server/CoreCall.hpp"
#include "server/DecimalValue.hpp"

namespace qor::config_server {

namespace {

// Codes as the object dictionary gives them; UNSIGNED40 has no 40-bit call and travels in 64 bits.
enum DataType : std::uint16_t {
    BOOLEAN = 0x01,
    INTEGER8 = 0x02,
    INTEGER16 = 0x03,
    INTEGER32 = 0x04,
    UNSIGNED8 = 0x05,
    UNSIGNED16 = 0x06,
    UNSIGNED32 = 0x07,
    REAL32 = 0x08,
    VISIBLE_STRING = 0x09,
    REAL64 = 0x11,
    INTEGER64 = 0x15,
    UNSIGNED40 = 0x18,
};

// 2^40 - 1, that is 1099511627775, the bound passed to the UNSIGNED40 conversion.
constexpr std::uint64_t UNSIGNED40_MAX = (std::uint64_t{1} << 40) - 1;

[[noreturn]] void notImplemented(std::uint16_t dataType) {
    throw std::runtime_error(fmt::format("Object type not implemented : {}", dataType));
}

// Starts from a value-initialised T so the reference the call fills always holds something
// defined, and returns it only after checkStatus has seen the status.
template <class T, class Get>
T readWith(Get get) {
    T value{};
    checkStatus(get(value));
    return value;
}

}  // namespace

std::string readObjectValue(qor::gxlcore::ICANOpenService& service, qor::gxlcore::ObjectAddress address,
                            std::uint16_t dataType) {
    switch (dataType) {
        case BOOLEAN:
            // Booleans come back as "1" or "0", not as "true" or "false".
            return readWith<bool>([&](bool& v) { return service.getValueBool(address, v); }) ? "1" : "0";
        case INTEGER8:
            // std::to_string promotes int8_t and uint8_t to int, so -5 reads as "-5" and not as a
            // character.
            return std::to_string(
                readWith<std::int8_t>([&](auto& v) { return service.getValueInt8(address, v); }));
        case INTEGER16:
            return std::to_string(
                readWith<std::int16_t>([&](auto& v) { return service.getValueInt16(address, v); }));
        case INTEGER32:
            return std::to_string(
                readWith<std::int32_t>([&](auto& v) { return service.getValueInt32(address, v); }));
        case UNSIGNED8:
            return std::to_string(
                readWith<std::uint8_t>([&](auto& v) { return service.getValueUInt8(address, v); }));
        case UNSIGNED16:
            return std::to_string(
                readWith<std::uint16_t>([&](auto& v) { return service.getValueUInt16(address, v); }));
        case UNSIGNED32:
            return std::to_string(
                readWith<std::uint32_t>([&](auto& v) { return service.getValueUInt32(address, v); }));
        case REAL32:
            // Widened to double for fmt; "{:f}" gives six decimals, so 1.5f reads "1.500000".
            return fmt::format("{:f}", static_cast<double>(readWith<float>(
                                           [&](auto& v) { return service.getValueFloat(address, v); })));
        case VISIBLE_STRING:
            return readWith<std::string>([&](auto& v) { return service.getValueString(address, v); });
        case REAL64:
            return fmt::format("{:f}",
                               readWith<double>([&](auto& v) { return service.getValueDouble(address, v); }));
        case INTEGER64:
            return std::to_string(
                readWith<std::int64_t>([&](auto& v) { return service.getValueInt64(address, v); }));
        case UNSIGNED40:
            // Read through the 64-bit call; the text is the plain decimal of the 64-bit value
            // returned.
            return std::to_string(
                readWith<std::uint64_t>([&](auto& v) { return service.getValueUInt64(address, v); }));
        default:
            // Throws, so no path reaches the end of the function without a return.
            notImplemented(dataType);
    }
}

void writeObjectValue(qor::gxlcore::ICANOpenService& service, qor::gxlcore::ObjectAddress address,
                      std::uint16_t dataType, const std::string& text) {
    switch (dataType) {
        case BOOLEAN:
            // Each case converts the text before the set call is made; the call only receives the
            // converted value, and its status goes through checkStatus.
            checkStatus(service.setValueBool(address, booleanValue(text)));
            break;
        case INTEGER8:
            checkStatus(service.setValueInt8(address, decimalValue<std::int8_t>(text)));
            break;
        case INTEGER16:
            checkStatus(service.setValueInt16(address, decimalValue<std::int16_t>(text)));
            break;
        case INTEGER32:
            checkStatus(service.setValueInt32(address, decimalValue<std::int32_t>(text)));
            break;
        case UNSIGNED8:
            checkStatus(service.setValueUInt8(address, decimalValue<std::uint8_t>(text)));
            break;
        case UNSIGNED16:
            checkStatus(service.setValueUInt16(address, decimalValue<std::uint16_t>(text)));
            break;
        case UNSIGNED32:
            checkStatus(service.setValueUInt32(address, decimalValue<std::uint32_t>(text)));
            break;
        case REAL32:
            checkStatus(service.setValueFloat(address, realValue32(text)));
            break;
        case VISIBLE_STRING:
            // The drive stores its texts, and writes them to its configuration file, as lines of text, which
            // cannot hold U+0000.
            if (text.find('\0') != std::string::npos) {
                throwOutOfRange(text);
            }
            checkStatus(service.setValueString(address, text));
            break;
        case REAL64:
            checkStatus(service.setValueDouble(address, realValue64(text)));
            break;
        case INTEGER64:
            checkStatus(service.setValueInt64(address, decimalValue<std::int64_t>(text)));
            break;
        case UNSIGNED40:
            // UNSIGNED40_MAX is passed to unsignedDecimal because the 64-bit call alone would
            // carry values the 40-bit object cannot hold.
            checkStatus(service.setValueUInt64(address, unsignedDecimal(text, UNSIGNED40_MAX)));
            break;
        default:
            // As on the read side, an unknown code throws before any write.
            notImplemented(dataType);
    }
}

}  // namespace qor::config_server
