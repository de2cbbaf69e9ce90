/*
 * Writes the drive's dictionary and commissioning data to a configuration file, and reads such a
 * file back into the drive. The commissioning data comes from the selected interface and the
 * caller's names. Both run inside onDrive.
 */
#include <algorithm>
#include <filesystem>

#include "qor/gxlcore/Controller.hpp"
#include "qor/gxlcore/DCFFile.hpp"
#include "qor/gxlcore/Status.hpp"

// Export and import of the drive's configuration file.
namespace qor::gxlcore {

namespace {

// A line break in a name would add lines of its own to the file.
bool printable(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

int Controller::exportDCF(const std::string& path, const std::string& outputFileName,
                          const std::string& callerName) {
    return onDrive("exportDCF", [&](canopencore::SimulatedDrive& drive) {
        // Names are checked before writeDCF is called, so a rejected name leads to no write.
        if (!printable(outputFileName) || !printable(callerName)) {
            return static_cast<int>(STATUS_INVALID_ARGUMENT);
        }
        const CanDeviceInformation* device = findInterface(m_canDevice);
        DCFCommissioning commissioning;
        commissioning.nodeId = drive.nodeId();
        // Bit rate is stored in thousands, so 500000 becomes 500; it is 0 when no listed interface
        // is selected.
        commissioning.baudrate = device == nullptr ? 0 : device->bitrate / 1000;
        // Only the stem of the output name is used: "out/drive1.dcf" gives "drive1".
        commissioning.nodeName = std::filesystem::path(outputFileName).stem().string();
        commissioning.author = callerName;
        return writeDCF(path, *m_model, drive.dictionary(), commissioning);
    });
}

int Controller::importDCF(const std::string& path) {
    return onDrive("importDCF", [&](canopencore::SimulatedDrive& drive) { return readDCF(path, drive); });
}

}  // namespace qor::gxlcore
