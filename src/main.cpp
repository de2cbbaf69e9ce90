/*
 * Starts the drive configuration service. It parses the host and port options and sets up logging
 * from environment variables, then loads the drive configuration. It brings up the CANopen
 * controller, the dispatcher and the core controller in that order, and picks a CAN interface,
 * switching it on if needed. It then loads the product catalogue, starts the websocket server and
 * starts a timer that runs a drive-connection task. Each set-up failure logs a record and ends the
 * process with status 1. The main thread then steps the CANopen stack about every 2 ms under a
 * mutex that it also hands to the server.
 */
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qor/canopencore/Controller.hpp"
#include "qor/gxlcore/CANOpenDispatcher.hpp"
#include "qor/gxlcore/Config.hpp"
#include "qor/gxlcore/Controller.hpp"
#include "qor/tools/Timer.hpp"
#include "qorLog.h"
#include "server/CoreCall.hpp"
#include "server/DriveConnectionTask.hpp"
#include "server/InputParser.hpp"
#include "server/LocalMode.hpp"
#include "server/LogLevel.hpp"
#include "server/LogRecord.hpp"
#include "server/OriginPolicy.hpp"
#include "server/RVQConfig.hpp"
#include "server/Server.hpp"
#include "server/Sleep.hpp"

namespace cs = qor::config_server;
using qor::config_server::CORE_SUCCESS;
using qor::gxlcore::ICoreService;

// Records of start-up carry the function name of the entry function.
#define MAIN_RECORD(context, level, text) cs::sendLogRecord(context, level, "main", __LINE__, text)

// Zero until main copies the configured node id in, so a call to get_node_id before that returns
// 0.
std::uint8_t G_NODE_ID = 0;

// For the closed libraries loaded into the process: the low byte of the configured coreNodeId.
extern "C" __attribute__((visibility("default"))) std::uint8_t get_node_id() {
    return G_NODE_ID;
}

namespace {

// The host is used when --host is absent or gives an empty text; the port is used when --port is
// absent.
constexpr const char* DEFAULT_HOST = "127.0.0.1";
constexpr int DEFAULT_PORT = 9054;
// Print level used when QOR_LOG_LEVEL is unset.
constexpr int DEFAULT_LOG_LEVEL = 4;
// Each file is first looked for beside the invocation path, then at the absolute fallback path
// declared after it.
constexpr const char* CONFIG_FILE = "drive_config.ini";
constexpr const char* CONFIG_FALLBACK = "/opt/qor/usr/etc/qor-gxl-core/drive_config.ini";
constexpr const char* CATALOGUE_FILE = "RVQProducts.json";
constexpr const char* CATALOGUE_FALLBACK = "/opt/qor/usr/etc/rvq-config-server/RVQProducts.json";
// Log context of the supervision loop's error records, used in place of the configured context.
constexpr int SUPERVISION_CONTEXT = 10;
// Bitrate written to an inactive, non-virtual interface before it is switched on.
constexpr std::uint32_t ACTIVATION_BITRATE = 1000000;

void printUsage() {
    std::cout << "Usage: rvq-config-server [-h] [--host <ip>] [--port <port>]\n"
              << "Options:\n"
              << " --host ip used by websocket server (default ip : " << DEFAULT_HOST << ")\n"
              << " --port port used by websocket server (default port: " << DEFAULT_PORT << ")\n"
              << " --help display usage\n"
              << "\n"
              << "Example: rvq-config-server --host 192.168.1.20 --port 8080\n";
}

// Leading blanks, one sign, decimal digits; whatever follows the digits is ignored.
std::optional<int> toInt(const std::string& text) {
    // std::stoi throws std::invalid_argument when no digits lead and std::out_of_range when the
    // value exceeds int; both derive from std::logic_error, so one handler covers them. For
    // example "80x" gives 80, while "x80" and "99999999999" give nothing.
    try {
        return std::stoi(text);
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
}

// The file name in the directory of the invocation path, made absolute against the working directory.
std::string besideInvocation(const char* argv0, const std::string& fileName) {
    std::string path = argv0 != nullptr ? argv0 : "";
    // A relative or empty path is prefixed with the working directory, so the rfind below always
    // finds a slash. If current_path fails, the error_code overload returns an empty path instead
    // of throwing, and the result then starts at "/".
    if (path.empty() || path.front() != '/') {
        std::error_code error;
        path = std::filesystem::current_path(error).string() + "/" + path;
    }
    // Keeps everything up to the last slash. Example: "bin/rvq-config-server" run from "/srv"
    // becomes "/srv/bin/rvq-config-server" and yields "/srv/bin/drive_config.ini"; a bare name
    // found through PATH yields a file in the working directory.
    return path.substr(0, path.rfind('/')) + "/" + fileName;
}

// The first active interface, else the first listed.
ICoreService::CanDeviceInformation& chooseCanDevice(
    std::vector<ICoreService::CanDeviceInformation>& devices) {
    // The list must not be empty, since front() on an empty vector is undefined; main calls this
    // only after checking. The returned reference lets the caller edit the chosen entry in place.
    for (auto& device : devices) {
        if (device.active) {
            return device;
        }
    }
    return devices.front();
}

// Steps the drive link for the life of the process; returns only after a failed local-mode write.
int superviseDriveLink(qor::canopencore::Controller& canopen, qor::gxlcore::Controller& controller,
                       std::mutex& driveMutex, cs::Server& server, bool localMode, int context) {
    bool connected = false;
    bool ready = false;
    // Leaves only through the return below or std::exit.
    for (;;) {
        // The lock keeps each stack step apart from other holders of the same mutex, which main
        // also passes to the server. On failure std::exit ends the process while the lock is still
        // held.
        driveMutex.lock();
        if (const int status = canopen.process(); status != CORE_SUCCESS) {
            MAIN_RECORD(SUPERVISION_CONTEXT, cs::LOG_ERROR,
                        "<main> Controller.process() return error code : " + std::to_string(status));
            std::exit(1);
        }
        driveMutex.unlock();

        // The status is polled only until both flags are true; nothing here clears them
        // afterwards, so the ready transition and its local-mode write happen once.
        if (!(connected && ready)) {
            if (const int status = controller.getConnectionStatus(connected, ready); status != CORE_SUCCESS) {
                MAIN_RECORD(SUPERVISION_CONTEXT, cs::LOG_ERROR,
                            "<main> Controller.isReady() return error code : " + std::to_string(status));
                std::exit(1);
            }
            if (connected && ready) {
                MAIN_RECORD(context, cs::LOG_INFO, "Controller is ready!");
                // In local mode the objects are written once, when the drive first becomes ready.
                // If the write throws, the server is stopped and the 0 returned becomes the exit
                // status of main.
                if (localMode) {
                    try {
                        cs::writeLocalModeObjects(controller);
                    } catch (const std::exception& e) {
                        std::cerr << e.what() << std::endl;
                        server.stop();
                        return 0;
                    }
                }
            }
        }
        std::cout.flush();
        // Paces the loop at one step about every 2 ms.
        cs::sleepFor(std::chrono::milliseconds(2));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const cs::InputParser input(argc, argv);
    // Help is handled before logging or any hardware is touched, and ends with status 0.
    if (input.cmdOptionExists("-h") || input.cmdOptionExists("--help")) {
        printUsage();
        return 0;
    }

    const std::string hostOption = input.getCmdOption("--host");
    const std::string host = hostOption.empty() ? DEFAULT_HOST : hostOption;
    int port = DEFAULT_PORT;
    // Example: "--port 8080abc" is accepted as 8080, while "--port 70000" or "--port http" ends
    // with status 1.
    if (const std::string text = input.getCmdOption("--port"); !text.empty()) {
        const auto value = toInt(text);
        // A port that does not convert or does not fit would be listened on truncated.
        if (!value || *value < 0 || *value > 65535) {
            std::cerr << "Invalid value for --port : " << text << std::endl;
            return 1;
        }
        port = *value;
    }

    qor_log_set_context_thresholds(0, 6, 0);
    qor_log_set_context_thresholds(12, 6, 0);
    qor_log_init("ZERU", "QOR GXL Service for Linux");
    int printLevel = DEFAULT_LOG_LEVEL;
    // An unset variable keeps the default. A set value that does not convert ends the process with
    // status 1, before this function sends its first record.
    if (const char* text = std::getenv("QOR_LOG_LEVEL")) {
        const auto value = toInt(text);
        if (!value) {
            std::cerr << "Invalid value for QOR_LOG_LEVEL : " << text << std::endl;
            return 1;
        }
        printLevel = *value;
    }
    qor_log_set_maximum_print_level(printLevel);
    MAIN_RECORD(0, cs::LOG_INFO, "qor-log initialized");

    const char* localModeText = std::getenv("QOR_LOCAL_MODE");
    // Local mode is on only for the exact text "1"; "true" or "01" leave it off.
    const bool localMode = localModeText != nullptr && std::string(localModeText) == "1";
    const char* allowedOrigins = std::getenv("RVQ_ALLOWED_ORIGINS");
    // An unset variable reaches the origin policy as an empty text.
    cs::OriginPolicy originPolicy(allowedOrigins != nullptr ? allowedOrigins : "");

    qor::gxlcore::Controller controller;
    std::string coreVersion;
    // The core version is read before any init call. Records sent before the configuration is
    // loaded use context 0.
    if (const int status = controller.getCoreVersion(coreVersion); status != CORE_SUCCESS) {
        MAIN_RECORD(
            0, cs::LOG_ERROR,
            "GXLService : Controller::getCoreVersion() return error code : " + std::to_string(status));
        return 1;
    }
    MAIN_RECORD(0, cs::LOG_INFO, "Core Version : " + coreVersion);

    auto config = std::make_shared<qor::gxlcore::Config>();
    // Only the fallback's error code is logged; a failed load of the copy beside the executable is
    // silent.
    if (config->load(besideInvocation(argv[0], CONFIG_FILE)) != CORE_SUCCESS) {
        if (const int status = config->load(CONFIG_FALLBACK); status != CORE_SUCCESS) {
            MAIN_RECORD(0, cs::LOG_ERROR,
                        "GXLService :  Config.init() return error code : " + std::to_string(status));
            return 1;
        }
    }
    // Keeps the low byte only: a coreNodeId of 300 is exposed as 44.
    G_NODE_ID = static_cast<std::uint8_t>(config->coreNodeId);
    // Every record from here on uses the configured context, except the supervision loop's errors.
    const int context = config->contextId;

    // Set-up order: the CANopen controller is initialised first, the dispatcher is built on it and
    // the shared configuration, and the core controller is then initialised with both.
    auto canopen = std::make_shared<qor::canopencore::Controller>();
    if (const int status = canopen->init("", config->coreNodeIsMaster); status != CORE_SUCCESS) {
        MAIN_RECORD(context, cs::LOG_ERROR,
                    "GXLService : COSClient::init() return error code : " + std::to_string(status));
        return 1;
    }
    auto dispatcher = std::make_shared<qor::gxlcore::CANOpenDispatcher>(config, canopen);
    if (const int status = dispatcher->init(); status != CORE_SUCCESS) {
        MAIN_RECORD(context, cs::LOG_ERROR,
                    "GXLService : CANOpenDispatcher::init() return error code : " + std::to_string(status));
        return 1;
    }
    if (localMode) {
        // The dispatcher is switched before the core controller is initialised, and only in local
        // mode.
        if (const int status = dispatcher->switchMode(1); status != CORE_SUCCESS) {
            MAIN_RECORD(
                context, cs::LOG_ERROR,
                "GXLService : CANOpenDispatcher::switchMode() return error code : " + std::to_string(status));
            return 1;
        }
    }
    if (const int status = controller.init(config, dispatcher); status != CORE_SUCCESS) {
        MAIN_RECORD(context, cs::LOG_ERROR,
                    "GXLService : Controller::init() return error code : " + std::to_string(status));
        return 1;
    }

    std::vector<ICoreService::CanDeviceInformation> canDevices;
    if (const int status = controller.getCanDevices(canDevices); status != CORE_SUCCESS) {
        MAIN_RECORD(context, cs::LOG_ERROR,
                    "GXLService : Controller::getCanDevices() return error code : " + std::to_string(status));
        return 1;
    }
    // Finding no interface is not an error: selection and activation are skipped and start-up goes
    // on.
    if (!canDevices.empty()) {
        auto& device = chooseCanDevice(canDevices);
        MAIN_RECORD(context, cs::LOG_INFO, "Active CAN interface detected : " + device.name);
        if (const int status = controller.setCanDevice(device.name); status != CORE_SUCCESS) {
            MAIN_RECORD(
                context, cs::LOG_ERROR,
                "GXLService : Controller::setCanDevice() return error code : " + std::to_string(status));
            return 1;
        }
        // Because chooseCanDevice prefers an active interface, this branch runs only when none is
        // active, and a virtual one is left as it is. The vector entry itself is marked active
        // with the new bitrate, the parameters are pushed, and start-up then waits 2 s.
        if (!device.active && !device.vcan) {
            device.active = true;
            device.bitrate = ACTIVATION_BITRATE;
            if (const int status = controller.setCanDeviceParameters(device); status != CORE_SUCCESS) {
                MAIN_RECORD(context, cs::LOG_ERROR,
                            "GXLService : Controller::setCanDeviceParameters() return error code : " +
                                std::to_string(status));
                return 1;
            }
            cs::sleepFor(std::chrono::seconds(2));
        }
    }

    // The timer is built here but started only after the server has started, so a catalogue or
    // server failure returns before it runs.
    auto timer = std::make_shared<qor::tools::Timer>(cs::DriveConnectionTask(config, controller), 0);

    try {
        // The loader reports failure by throwing. The first failure is only a warning; a failure
        // of the fallback as well ends the process.
        cs::RVQConfig::instance().load(besideInvocation(argv[0], CATALOGUE_FILE));
        MAIN_RECORD(context, cs::LOG_INFO, std::string("Load RVQ config file success : ") + CATALOGUE_FILE);
    } catch (const std::exception& e) {
        MAIN_RECORD(context, cs::LOG_WARNING, e.what());
        try {
            cs::RVQConfig::instance().load(CATALOGUE_FALLBACK);
            MAIN_RECORD(context, cs::LOG_WARNING,
                        std::string("Load alternate RVQ config file success : ") + CATALOGUE_FALLBACK);
        } catch (const std::exception& fallbackError) {
            MAIN_RECORD(context, cs::LOG_ERROR, fallbackError.what());
            return 1;
        }
    }

    // Declared before the server, so it is destroyed after the server.
    std::mutex driveMutex;
    // The cast keeps the value, since the port was checked to lie in 0 to 65535.
    cs::Server server(static_cast<std::uint32_t>(port), host, controller, driveMutex,
                      std::move(originPolicy));
    try {
        server.start();
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }

    timer->start();
    // Control stays here for the life of the process; main returns whatever the supervision loop
    // returns.
    return superviseDriveLink(*canopen, controller, driveMutex, server, localMode, context);
}
