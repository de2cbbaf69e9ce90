#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.hpp"

namespace qor::config_server::test {

// The built service binary run as a child process for an end-to-end test.
//
//     ServiceProcess service(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
//     service.setConfigValue("default", "nodeId", "5");
//     const auto port = freeLoopbackPort();
//     service.start({"--port", std::to_string(port)}, {{"QOR_LOG_LEVEL", "4"}});
//     ASSERT_TRUE(service.waitForLine("Controller is ready!", std::chrono::seconds(10)));
//     ...
//     EXPECT_EQ(service.stop(), 128 + SIGTERM);
//
// The process runs from a temporary folder that holds a symbolic link to the binary (its invocation
// path, so the service finds its configuration there) and copies of the bundled configuration files.
// Its working directory is that folder; its standard output and standard error go to files there.
// Every wait is bounded by the time-out it is given.
class ServiceProcess {
public:
    // The configuration files that are copied from configFolder when present there.
    static constexpr const char* kConfigFiles[] = {"drive_config.ini", "RVQProducts.json", "rvq_drive.eds"};

    // Prepares the folder; starts nothing.
    ServiceProcess(const std::filesystem::path& binary, const std::filesystem::path& configFolder);
    // Stops the process if it still runs, then removes the folder.
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    const std::filesystem::path& folder() const { return m_folder.path(); }
    // The link to the binary: argument 0 of the process.
    std::filesystem::path invocationPath() const { return folder() / "rvq-config-server"; }

    // The process id once started; -1 before.
    pid_t pid() const { return m_pid; }

    // Writes (or replaces) a file of the folder, e.g. a drive_config.ini of the test's own.
    void writeFile(const std::string& name, const std::string& content) const;
    // Sets key=value in a section of the folder's drive_config.ini.
    void setConfigValue(const std::string& section, const std::string& key, const std::string& value) const;

    // Starts the process once, without a shell. It inherits this process's environment without the
    // QOR_ and RVQ_ variables, so that the test alone decides those; environment adds or replaces
    // variables.
    void start(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {});

    // Waits until standard output or standard error holds text; false after the time-out, or as soon as
    // the process has ended without writing it.
    bool waitForLine(const std::string& text, std::chrono::milliseconds timeout);

    // Everything written so far.
    std::string standardOutput() const;
    std::string standardError() const;

    // Waits for the process to end: its exit status, or 128 plus the number of the signal that ended it;
    // nothing after the time-out.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    // Sends SIGTERM, then SIGKILL if the process has not ended within grace; returns the exit status as
    // waitForExit does. A process that has already ended is only reaped.
    int stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

private:
    // Collects the exit status once the process has ended; true when it has.
    bool reap(bool block);

    TempDir m_folder;
    pid_t m_pid = -1;
    std::optional<int> m_exitStatus;
};

}  // namespace qor::config_server::test
