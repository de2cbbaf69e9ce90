#pragma once

#include <cstdint>
#include <string>

#include "qor/canopencore/SimulatedDrive.hpp"
#include "qor/tools/EDSParser.hpp"

namespace qor::gxlcore {

// What a DCF adds to the EDS: where the device sits on the network and who wrote the file.
struct DCFCommissioning {
    std::uint8_t nodeId = 0;
    std::uint32_t baudrate = 0;  // kbit/s
    std::string nodeName;
    std::string author;
};

// Writes the EDS content with [DeviceComissioning] and the current value of every sub-object as its
// ParameterValue; 5 when the file cannot be written.
int writeDCF(const std::string& path, const tools::EDSParser& model,
             const canopencore::ObjectDictionary& dictionary, const DCFCommissioning& commissioning);

// Checks every ParameterValue of the DCF first (5 unreadable file or no ParameterValue at all, 3 unknown
// object, 4 other data type, 7 bad value, 6 a changed value of a read-only object, ...) and writes nothing
// unless all pass; then
// writes them in file order (unchanged values of read-only objects are passed over).
int readDCF(const std::string& path, canopencore::SimulatedDrive& drive);

}  // namespace qor::gxlcore
