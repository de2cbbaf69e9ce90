/*
 * Runs the service binary as a child process inside a private temporary folder and watches it from
 * the test. The constructor fills the folder, writeFile and setConfigValue adjust it, and start
 * forks and execs once with the standard streams redirected to files there. waitForLine,
 * waitForExit and stop all poll through reap, which caches the exit status in m_exitStatus so the
 * child is waited for only once. m_pid stays set after the child ends, so a second start throws.
 */
#include "support/ServiceProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "support/IniFile.hpp"

extern char** environ;

namespace qor::config_server::test {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr const char* kOutputFile = "stdout.log";
constexpr const char* kErrorFile = "stderr.log";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// O_CLOEXEC keeps these descriptors out of the service; dup2 in the child makes copies without
// that flag, so only the standard streams survive execve. Mode 0600 applies only when O_CREAT
// creates the file.
int openForChild(const std::filesystem::path& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "open " + path.string());
    }
    return fd;
}

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& environment) {
    std::vector<std::string> entries;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        // A variable given by the test also drops any inherited one of that name, so each name
        // appears once; an entry without '=' is taken whole as its name.
        if (!name.starts_with("QOR_") && !name.starts_with("RVQ_") && !environment.contains(name)) {
            entries.push_back(entry);
        }
    }
    for (const auto& [name, value] : environment) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers point into texts, so texts must outlive the result and must not grow; the trailing
// null ends the array as execve requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

ServiceProcess::ServiceProcess(const std::filesystem::path& binary,
                               const std::filesystem::path& configFolder) {
    // The target is made absolute because a relative link target is resolved from the link's own
    // folder, not from the test's working directory.
    std::filesystem::create_symlink(std::filesystem::absolute(binary), invocationPath());
    for (const char* name : kConfigFiles) {
        if (std::filesystem::exists(configFolder / name)) {
            std::filesystem::copy_file(configFolder / name, folder() / name);
        }
    }
}

// The body runs before m_folder is destroyed, so the process is ended before its folder is
// removed.
ServiceProcess::~ServiceProcess() {
    if (m_pid > 0) {
        stop();
    }
}

void ServiceProcess::writeFile(const std::string& name, const std::string& content) const {
    std::ofstream out(folder() / name, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write " + (folder() / name).string());
    }
}

void ServiceProcess::setConfigValue(const std::string& section, const std::string& key,
                                    const std::string& value) const {
    setIniValue(folder() / "drive_config.ini", section, key, value);
}

void ServiceProcess::start(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment) {
    if (m_pid > 0) {
        throw std::logic_error("the service process has already been started");
    }
    // exists follows the link, so this fails when the binary it points to is missing; read_symlink
    // then names that target.
    if (!std::filesystem::exists(invocationPath())) {
        throw std::runtime_error("service binary not found: " +
                                 std::filesystem::read_symlink(invocationPath()).string());
    }
    // Everything the child needs is prepared before fork: after it, the child only redirects and execs.
    const std::string path = invocationPath().string();
    std::vector<std::string> argumentTexts{path};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = childEnvironment(environment);
    const std::vector<char*> argv = pointers(argumentTexts);
    const std::vector<char*> envp = pointers(environmentTexts);
    const int input = openForChild("/dev/null", O_RDONLY);
    const int output = openForChild(folder() / kOutputFile, O_WRONLY | O_CREAT | O_TRUNC);
    const int error = openForChild(folder() / kErrorFile, O_WRONLY | O_CREAT | O_TRUNC);

    const pid_t pid = fork();
    if (pid == 0) {
        if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
            dup2(error, STDERR_FILENO) < 0 || chdir(folder().c_str()) != 0) {
            // Exit status 127 reports a failed redirection, chdir or execve; _exit skips the exit
            // handlers and stdio flushing that the child copied from the test.
            _exit(127);
        }
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // Saved before close can overwrite errno.
    const int forkError = errno;
    close(input);
    close(output);
    close(error);
    if (pid < 0) {
        throw std::system_error(forkError, std::generic_category(), "fork");
    }
    m_pid = pid;
}

bool ServiceProcess::waitForLine(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Looked at after the exit check, so that the last words of an ended process are seen.
        const bool ended = reap(false);
        if (standardOutput().find(text) != std::string::npos ||
            standardError().find(text) != std::string::npos) {
            return true;
        }
        if (ended || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

std::string ServiceProcess::standardOutput() const {
    return readFile(folder() / kOutputFile);
}

std::string ServiceProcess::standardError() const {
    return readFile(folder() / kErrorFile);
}

std::optional<int> ServiceProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return m_exitStatus;
}

int ServiceProcess::stop(std::chrono::milliseconds grace) {
    if (m_pid <= 0) {
        throw std::logic_error("the service process has not been started");
    }
    if (!reap(false)) {
        // SIGTERM first lets the service end on its own; after grace, SIGKILL ends it and the
        // blocking reap collects its status.
        kill(m_pid, SIGTERM);
        if (!waitForExit(grace)) {
            kill(m_pid, SIGKILL);
            reap(true);
        }
    }
    // Every path above leaves m_exitStatus set: either reap or waitForExit saw the exit, or the
    // blocking reap after SIGKILL did.
    return *m_exitStatus;
}

bool ServiceProcess::reap(bool block) {
    // Once the child is reaped its pid is gone and another waitpid would fail, so the cached
    // status answers instead.
    if (m_exitStatus) {
        return true;
    }
    int status = 0;
    pid_t result = 0;
    do {
        result = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    if (result == 0) {
        return false;
    }
    // A signal maps to 128 plus its number: SIGTERM (15) gives 143, SIGKILL (9) gives 137.
    m_exitStatus = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return true;
}

}  // namespace qor::config_server::test
