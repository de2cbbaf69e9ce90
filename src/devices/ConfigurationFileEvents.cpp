/*
 * Moves the drive's configuration file between the core and the client as Base64 text, with a host
 * temporary file as the go-between. Export has the core write the file, reads it back whole and
 * sends it encoded in the feedback message. Import decodes first, so malformed Base64 throws
 * before any temporary file is made, then writes the bytes, has the core import the path and calls
 * storeAndReset. Each TemporaryFile lives only inside its runWrapped lambda.
 */
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/DevicesHandler.hpp"
#include "devices/TemporaryFile.hpp"
#include "devices/WriteEvent.hpp"
#include "server/CoreCall.hpp"
#include "server/EventParameters.hpp"

// The drive's configuration file, moved between the core and the client as Base64 text.
namespace qor::config_server {

using msg::config_server::Event;
using NMTCommand = qor::gxlcore::INMTService::NMTCommand;

namespace {

constexpr const char* EXPORT_TEMPLATE = "/tmp/rvq_export_XXXXXX";
constexpr const char* IMPORT_TEMPLATE = "/tmp/rvq_import_XXXXXX";

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        throw std::runtime_error("Failed to open temp DCF file");
    }
    // Reads raw bytes to end of file; an empty file yields an empty vector.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One write of every byte, then the descriptor is closed.
void writeBytes(TemporaryFile& file, const std::vector<std::uint8_t>& bytes) {
    // A short write is not retried and fails like an error; the descriptor is closed in both
    // cases.
    const ssize_t written = ::write(file.descriptor(), bytes.data(), bytes.size());
    file.closeDescriptor();
    if (written < 0 || static_cast<std::size_t>(written) != bytes.size()) {
        throw std::runtime_error("Failed to write temp file");
    }
}

}  // namespace

void DevicesHandler::exportConfiguration(ws::WebSocket& socket, const Event& event) {
    requireParameterKeys(event, {"caller_name", "output_file_name"});
    const auto& parameters = *event.eventParameters;
    std::string configuration;
    runWrapped([&] {
        TemporaryFile file(EXPORT_TEMPLATE);
        file.closeDescriptor();
        // The core gets output_file_name before caller_name, the reverse of the key list order.
        checkStatus(m_service.exportDCF(file.path(), parameters[1].value, parameters[0].value));
        configuration = encodeBufferToBase64(readBytes(file.path()));
    });
    sendFeedbackMsg(socket, event, 1.0, 0, configuration);
}

void DevicesHandler::importConfiguration(ws::WebSocket& socket, const Event& event) {
    selectNMTState(NMTCommand::ENTER_PRE_OPERATIONAL);
    requireParameterKeys(event, {"dcf_file"});
    const auto& parameters = *event.eventParameters;
    runWrapped([&] {
        const std::vector<std::uint8_t> bytes = decodeBufferFromBase64(parameters[0].value);
        TemporaryFile file(IMPORT_TEMPLATE);
        writeBytes(file, bytes);
        checkStatus(m_service.importDCF(file.path()));
    });
    storeAndReset();
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

}  // namespace qor::config_server
