/*
 * Small helpers of the service: running a shell command and collecting its output, trimming and
 * splitting text, hex address conversion, packing serial numbers into one 32-bit value and back,
 * and UTC timestamps. findUsbDevices combines exec and split to read the lines the embedded script
 * prints.
 */
#include "server/Tools.hpp"

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

namespace qor::config_server {

namespace {

// Lets the unique_ptr close the pipe with pclose if reading throws.
struct PipeCloser {
    void operator()(FILE* pipe) const { pclose(pipe); }
};

// Lists every USB device node with its vendor:model ids and serial. The udev properties are read as
// data, never evaluated, since they carry strings that the device itself reports.
constexpr const char* kUsbDeviceScript = R"script(
for sysdevpath in $(find /sys/bus/usb/devices/usb*/ -name dev); do
    (
        syspath="${sysdevpath%/dev}"
        devname="$(udevadm info -q name -p "$syspath" 2>/dev/null)"
        case "$devname" in *bus/*) exit ;; esac
        props="$(udevadm info -q property -p "$syspath" 2>/dev/null)"
        prop() { printf '%s\n' "$props" | sed -n "s/^$1=//p"; }
        serial="$(prop ID_SERIAL)"
        [ -z "$serial" ] && exit
        echo "/dev/$devname $(prop ID_VENDOR_ID):$(prop ID_MODEL_ID) $serial"
    )
done
)script";

}  // namespace

std::pair<std::string, int> Tools::exec(const std::string& command) {
    std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    if (!pipe) {
        throw std::runtime_error("popen() failed!");
    }
    std::string output;
    std::array<char, 127> chunk;
    std::size_t count = 0;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0) {
        output.append(chunk.data(), count);
    }
    // release hands the pipe over, so pclose runs only once, here, and its wait status can be
    // returned.
    const int status = pclose(pipe.release());
    return {output, status};
}

// Trailing blanks go first, so the leading search runs on the shorter text; an all-blank text
// becomes empty.
void Tools::trim(std::string& text) {
    constexpr const char* blanks = " \n\r\t";
    const auto last = text.find_last_not_of(blanks);
    if (last == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(blanks));
}

std::uint32_t Tools::serialNumberToRawValue(const std::string& serialNumber) {
    if (serialNumber.size() < 12) {
        throw std::out_of_range("serial number shorter than 12 characters");
    }
    // For "12345SC678A9" the pieces are 12, 345, 678 and 9, characters 5, 6 and 10 being skipped;
    // a piece that is not a number makes std::stoi throw.
    const auto first = static_cast<std::uint32_t>(std::stoi(serialNumber.substr(0, 2)));
    const auto second = static_cast<std::uint32_t>(std::stoi(serialNumber.substr(2, 3)));
    const auto third = static_cast<std::uint32_t>(std::stoi(serialNumber.substr(7, 3)));
    const auto fourth = static_cast<std::uint32_t>(std::stoi(serialNumber.substr(11)));
    // Bits 25 and up hold the first piece, 16 to 24 the second, 10 to 15 the fourth less one, and
    // 0 to 9 the third, so the example gives 12<<25 | 345<<16 | 8<<10 | 678.
    return first << 25 | second << 16 | (fourth - 1) << 10 | third;
}

std::uint32_t Tools::hexStringToUint32(const std::string& hexString) {
    if (hexString.size() <= 2 || hexString[0] != '0' || (hexString[1] != 'x' && hexString[1] != 'X')) {
        throw std::invalid_argument("Invalid hex string format");
    }
    // std::stoul with base 16 accepts the "0x" prefix itself and throws on text it cannot read.
    return static_cast<std::uint32_t>(std::stoul(hexString, nullptr, 16));
}

std::string Tools::removeSizeFromAddress(const std::string& address) {
    // Only ten-character texts change: "0x" and six digits are kept and the last two digits become
    // "00".
    if (address.size() != 10) {
        return address;
    }
    return address.substr(0, 8) + "00";
}

std::string Tools::getCurrentISO8601TimeUTC() {
    return formatISO8601TimeUTC(std::chrono::system_clock::now());
}

std::string Tools::formatISO8601TimeUTC(std::chrono::system_clock::time_point instant) {
    // Seconds and milliseconds both come from the one instant, floored so that they stay together.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(instant - seconds).count();
    // Date and time change once a second; within it only the milliseconds are written anew.
    thread_local std::optional<std::chrono::sys_seconds> formattedSecond;
    thread_local std::string formatted;
    // The prefix is rebuilt only when the whole second changes, and each thread keeps its own
    // copy.
    if (formattedSecond != seconds) {
        const std::time_t time = std::chrono::system_clock::to_time_t(seconds);
        std::tm broken{};
        gmtime_r(&time, &broken);
        std::array<char, 32> text{};
        // strftime returns the written length, which sizes the string; the prefix ends with the
        // dot before the milliseconds.
        formatted.assign(text.data(), std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S.", &broken));
        formattedSecond = seconds;
    }
    std::string timestamp;
    timestamp.reserve(formatted.size() + 4);
    timestamp = formatted;
    // Always three digits, zero-padded: 45 ms gives "045", then "Z".
    for (const int digit : {milliseconds / 100, milliseconds / 10 % 10, milliseconds % 10}) {
        timestamp += static_cast<char>('0' + digit);
    }
    timestamp += 'Z';
    return timestamp;
}

std::string Tools::rawValueToSerialNumber(std::uint32_t rawValue) {
    // Widths of three pad with zeros, so fields 12, 45, 8 and a stored 5 give "12045SC008A6".
    return fmt::format("{}{:03}SC{:03}A{}", rawValue >> 25, (rawValue >> 16) & 0x1FF, rawValue & 0x3FF,
                       ((rawValue >> 10) & 0x3F) + 1);
}

std::string Tools::uint32ToHexString(std::uint32_t value) {
    // Lowercase and unpadded: 416 gives "0x1a0".
    return fmt::format("0x{:x}", value);
}

std::vector<std::string> Tools::split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    // A trailing delimiter adds no empty last piece, two delimiters in a row give one empty piece,
    // and empty text gives no pieces.
    while (std::getline(stream, piece, delimiter)) {
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<std::string> Tools::findUsbDevices(const std::string& vendorId, const std::string& modelId) {
    const std::string wanted = vendorId + ":" + modelId;
    std::vector<std::string> devices;
    for (const auto& line : split(exec(kUsbDeviceScript).first, '\n')) {
        const auto words = split(line, ' ');
        // Lines read "/dev/<name> <vendor>:<model> <serial>"; a serial holding a space splits into
        // more words, and its line is skipped.
        if (words.size() == 3 && words[1] == wanted) {
            devices.push_back(words[0]);
        }
    }
    return devices;
}

}  // namespace qor::config_server
