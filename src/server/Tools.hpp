#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::config_server {

// Stateless helpers: timestamps, object address texts, serial number texts, text and shell helpers.
class Tools {
public:
    // Runs the command through the shell; returns its standard output and the status of closing the pipe.
    static std::pair<std::string, int> exec(const std::string& command);

    // Strips leading and trailing blanks, newlines, carriage returns and tabs in place.
    static void trim(std::string& text);

    // Reads the fixed layout of a serial number text (two-digit first field), e.g. 24306SC502A7.
    static std::uint32_t serialNumberToRawValue(const std::string& serialNumber);

    // Reads an object address text such as 0x60910120; digits beyond the low 32 bits are dropped.
    static std::uint32_t hexStringToUint32(const std::string& hexString);

    // Clears the length byte of a ten-character object address text; other texts come back unchanged.
    static std::string removeSizeFromAddress(const std::string& address);

    // The current UTC time as 2024-03-05T07:08:09.045Z.
    static std::string getCurrentISO8601TimeUTC();
    static std::string formatISO8601TimeUTC(std::chrono::system_clock::time_point instant);

    static std::string rawValueToSerialNumber(std::uint32_t rawValue);

    // "0x" and lower-case hexadecimal digits without leading zeros.
    static std::string uint32ToHexString(std::uint32_t value);

    // Pieces between delimiters, read as lines: no empty piece after a final delimiter.
    static std::vector<std::string> split(const std::string& text, char delimiter);

    // Device paths of the USB devices whose udev vendor and model ids match.
    static std::vector<std::string> findUsbDevices(const std::string& vendorId, const std::string& modelId);
};

}  // namespace qor::config_server
