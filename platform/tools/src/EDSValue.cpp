/*
 * Converts between EDS value texts and EDSValue. edsTypeInfo maps a CiA 301 data type code to a
 * kind and bit width, which every other function switches on. Decoding trims the text, then sends
 * integers through a parser that sums '+'-joined terms in 128-bit arithmetic so range checks
 * cannot overflow, reals through std::from_chars or a bit pattern, and strings through quote or
 * hex handling. Encoding writes texts that decoding reads back, and edsValueFits checks a value
 * against a type's representation and width.
 */
#include "qor/tools/EDSParser.hpp"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qor::tools {

namespace {

using Wide = __int128;

std::string trim(const std::string& text) {
    // Only spaces and tabs are trimmed; a text made only of them becomes empty.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool parseDigits(const std::string& digits, unsigned base, Wide& value) {
    if (digits.empty()) {
        return false;
    }
    value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        // Each digit is checked against the base, so "8" fails in octal and "A" fails in decimal.
        if (digit >= base) {
            return false;
        }
        value = value * base + digit;
        // Stopping once the value passes 2^64-1 keeps the 128-bit product from overflowing on long
        // inputs and caps every term at the largest 64-bit value.
        if (value > static_cast<Wide>(std::numeric_limits<std::uint64_t>::max())) {
            return false;
        }
    }
    return true;
}

// One term of a sum: $NODEID or a number; `hex` tells that it was written in hex.
bool parseTerm(const std::string& text, std::uint8_t nodeId, Wide& value, bool& hex) {
    if (equalsNoCase(text, "$NODEID")) {
        value = nodeId;
        return true;
    }
    const bool negative = !text.empty() && text.front() == '-';
    const std::string body = negative ? text.substr(1) : text;
    bool parsed = false;
    // "0x1A" is hex, "017" is octal 15, and "0" and "17" are decimal; a bare "0x" falls to the
    // octal branch and fails on the "x".
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        // hex is only ever set here, and parseInteger clears it once per text, so it ends true
        // when any term was written in hex.
        hex = true;
        parsed = parseDigits(body.substr(2), 16, value);
    } else if (body.size() > 1 && body[0] == '0') {
        parsed = parseDigits(body.substr(1), 8, value);
    } else {
        parsed = parseDigits(body, 10, value);
    }
    if (negative) {
        // Negation comes after the digits pass the 64-bit cap, so any negative value down to minus
        // 2^64-1 reaches decodeInteger's range check.
        value = -value;
    }
    return parsed;
}

bool parseInteger(const std::string& text, std::uint8_t nodeId, Wide& value, bool& hex) {
    value = 0;
    hex = false;
    if (text.empty()) {
        return true;
    }
    std::size_t start = 0;
    while (true) {
        const auto plus = text.find('+', start);
        Wide term = 0;
        // Each term is trimmed, so "$NODEID + 0x180" with node id 5 gives 389. An empty term, as
        // in "1++2" or after a trailing '+', fails in parseDigits.
        if (!parseTerm(trim(text.substr(start, plus - start)), nodeId, term, hex)) {
            return false;
        }
        value += term;
        if (plus == std::string::npos) {
            return true;
        }
        start = plus + 1;
    }
}

bool decodeInteger(const EDSTypeInfo& info, const std::string& text, std::uint8_t nodeId, EDSValue& value) {
    Wide number = 0;
    bool hex = false;
    if (!parseInteger(text, nodeId, number, hex)) {
        return false;
    }
    // span is 2^bits: 2 for BOOLEAN, so only 0 and 1 decode, and 2^64 for 64-bit types, which
    // still fits in __int128.
    const Wide span = static_cast<Wide>(1) << info.bits;
    if (info.kind == EDSValueKind::Signed) {
        // Signed limits are often written as their bit pattern, 0x80000000 for INTEGER32.
        if (hex && number >= span / 2 && number < span) {
            number -= span;
        }
        if (number < -span / 2 || number >= span / 2) {
            return false;
        }
        value = static_cast<std::int64_t>(number);
        return true;
    }
    // Unsigned types reject negative sums, so "-1" fails for UNSIGNED8, and "256" fails as too
    // wide.
    if (number < 0 || number >= span) {
        return false;
    }
    value = static_cast<std::uint64_t>(number);
    return true;
}

bool decodeReal(const EDSTypeInfo& info, const std::string& text, EDSValue& value) {
    if (text.empty()) {
        value = 0.0;
        return true;
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        Wide pattern = 0;
        // The pattern must fit the width, so a REAL32 pattern has at most 32 significant bits;
        // "0x3F800000" decodes as 1.0.
        if (!parseDigits(text.substr(2), 16, pattern) || pattern >= (static_cast<Wide>(1) << info.bits)) {
            return false;
        }
        if (info.kind == EDSValueKind::Real32) {
            value = static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(pattern)));
        } else {
            value = std::bit_cast<double>(static_cast<std::uint64_t>(pattern));
        }
        return true;
    }
    const char* end = text.data() + text.size();
    if (info.kind == EDSValueKind::Real32) {
        float number = 0;
        // std::from_chars must consume the whole text. It takes no leading '+', reports values
        // beyond float range as errors, and also reads "inf" and "nan". REAL32 text is parsed as
        // float, so the value is rounded to float precision.
        const auto result = std::from_chars(text.data(), end, number);
        if (result.ec != std::errc{} || result.ptr != end) {
            return false;
        }
        value = static_cast<double>(number);
        return true;
    }
    double number = 0;
    const auto result = std::from_chars(text.data(), end, number);
    if (result.ec != std::errc{} || result.ptr != end) {
        return false;
    }
    value = number;
    return true;
}

bool decodeOctets(const std::string& text, EDSValue& value) {
    std::string digits;
    for (const char c : text) {
        // Only spaces are dropped, so "01 A2" yields the bytes 0x01 and 0xA2, and "1A2" fails on
        // its odd digit count.
        if (c != ' ') {
            digits += c;
        }
    }
    if (digits.size() % 2 != 0) {
        return false;
    }
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        Wide byte = 0;
        if (!parseDigits(digits.substr(i, 2), 16, byte)) {
            return false;
        }
        bytes += static_cast<char>(byte);
    }
    value = bytes;
    return true;
}

bool needsQuotes(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    const bool padded = std::isspace(static_cast<unsigned char>(text.front())) ||
                        std::isspace(static_cast<unsigned char>(text.back()));
    // Decoding trims the text and strips one pair of outer quotes, so a text with outer whitespace
    // or a leading quote must be wrapped; a text that already has quotes around it gets a second
    // pair and reads back with its own quotes.
    return padded || text.front() == '"';
}

}  // namespace

EDSTypeInfo edsTypeInfo(std::uint16_t dataType) {
    switch (dataType) {
        case 0x01:
            return {EDSValueKind::Boolean, 1};
        case 0x02:
            return {EDSValueKind::Signed, 8};
        case 0x03:
            return {EDSValueKind::Signed, 16};
        case 0x04:
            return {EDSValueKind::Signed, 32};
        case 0x10:
            return {EDSValueKind::Signed, 24};
        case 0x12:
            return {EDSValueKind::Signed, 40};
        case 0x13:
            return {EDSValueKind::Signed, 48};
        case 0x14:
            return {EDSValueKind::Signed, 56};
        case 0x15:
            return {EDSValueKind::Signed, 64};
        case 0x05:
            return {EDSValueKind::Unsigned, 8};
        case 0x06:
            return {EDSValueKind::Unsigned, 16};
        case 0x07:
            return {EDSValueKind::Unsigned, 32};
        case 0x16:
            return {EDSValueKind::Unsigned, 24};
        case 0x18:
            return {EDSValueKind::Unsigned, 40};
        case 0x19:
            return {EDSValueKind::Unsigned, 48};
        case 0x1A:
            return {EDSValueKind::Unsigned, 56};
        case 0x1B:
            return {EDSValueKind::Unsigned, 64};
        case 0x08:
            return {EDSValueKind::Real32, 32};
        case 0x11:
            return {EDSValueKind::Real64, 64};
        case 0x09:
            return {EDSValueKind::VisibleString, 0};
        case 0x0A:
            return {EDSValueKind::OctetString, 0};
        default:
            return {EDSValueKind::Unsupported, 0};
    }
}

bool decodeEDSValue(std::uint16_t dataType, const std::string& rawText, std::uint8_t nodeId,
                    EDSValue& value) {
    const EDSTypeInfo info = edsTypeInfo(dataType);
    const std::string text = trim(rawText);
    switch (info.kind) {
        case EDSValueKind::Boolean:
        case EDSValueKind::Signed:
        case EDSValueKind::Unsigned:
            return decodeInteger(info, text, nodeId, value);
        case EDSValueKind::Real32:
        case EDSValueKind::Real64:
            return decodeReal(info, text, value);
        case EDSValueKind::VisibleString:
            // Only one pair is removed, and only when the trimmed text both starts and ends with a
            // quote; a lone quote character stays as it is.
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
                value = text.substr(1, text.size() - 2);
            } else {
                value = text;
            }
            return true;
        case EDSValueKind::OctetString:
            return decodeOctets(text, value);
        case EDSValueKind::Unsupported:
            // DOMAIN and other types without a codec are kept as trimmed text and always decode.
            value = text;
            return true;
    }
    return false;
}

std::string encodeEDSValue(std::uint16_t dataType, const EDSValue& value) {
    const EDSTypeInfo info = edsTypeInfo(dataType);
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        // Signed values are written in decimal, -1 as "-1", so decoding never needs the hex
        // reinterpretation.
        return std::to_string(*number);
    }
    if (const auto* number = std::get_if<std::uint64_t>(&value)) {
        // BOOLEAN is written in decimal as 0 or 1; other unsigned values are written in hex, 255
        // as "0xFF", which decodes back to 255.
        if (info.kind == EDSValueKind::Boolean) {
            return std::to_string(*number);
        }
        char text[24];
        std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(*number));
        return text;
    }
    if (const auto* number = std::get_if<double>(&value)) {
        char text[40];
        // std::to_chars without a format gives the shortest text that reads back exactly.
        // Narrowing to float first gives the shortest float text, so 0.1f is written as "0.1" and
        // not with full double digits.
        const auto result = info.kind == EDSValueKind::Real32
                                ? std::to_chars(text, text + sizeof text, static_cast<float>(*number))
                                : std::to_chars(text, text + sizeof text, *number);
        return std::string(text, result.ptr);
    }
    const auto& bytes = std::get<std::string>(value);
    if (info.kind == EDSValueKind::OctetString) {
        std::string text;
        for (const char byte : bytes) {
            char pair[3];
            // Bytes become upper-case hex pairs without spaces, which decodeOctets reads back.
            std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(byte));
            text += pair;
        }
        return text;
    }
    if (info.kind == EDSValueKind::VisibleString && needsQuotes(bytes)) {
        return '"' + bytes + '"';
    }
    return bytes;
}

bool edsValueFits(std::uint16_t dataType, const EDSValue& value) {
    const EDSTypeInfo info = edsTypeInfo(dataType);
    switch (info.kind) {
        case EDSValueKind::Boolean:
        case EDSValueKind::Unsigned: {
            const auto* number = std::get_if<std::uint64_t>(&value);
            // A 64-bit type is tested on its own because shifting a 64-bit one by 64 is undefined;
            // every uint64_t fits it.
            return number != nullptr && (info.bits == 64 || *number < (std::uint64_t{1} << info.bits));
        }
        case EDSValueKind::Signed: {
            const auto* number = std::get_if<std::int64_t>(&value);
            if (number == nullptr) {
                return false;
            }
            // half is 2^(bits-1) computed in 128 bits, so INTEGER64 gets the full int64_t range
            // without overflow.
            const Wide half = static_cast<Wide>(1) << (info.bits - 1);
            return *number >= -half && *number < half;
        }
        case EDSValueKind::Real32: {
            const auto* number = std::get_if<double>(&value);
            return number != nullptr &&
                   (!std::isfinite(*number) || static_cast<double>(static_cast<float>(*number)) == *number);
        }
        case EDSValueKind::Real64:
            return std::holds_alternative<double>(value);
        case EDSValueKind::VisibleString:
        case EDSValueKind::OctetString:
        case EDSValueKind::Unsupported:
            return std::holds_alternative<std::string>(value);
    }
    return false;
}

}  // namespace qor::tools
