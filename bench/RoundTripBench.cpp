// Round trip of "canopen.getValue" over loopback with 1 and 16 clients, the resident memory of the
// service with 128 idle clients, and its peak memory once 16 clients send the largest message it reads,
// deeply nested, at the same time. Run by hand against a release build; prints one line per figure.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Envelope.hpp"
#include "support/FreePort.hpp"
#include "support/ServiceProcess.hpp"
#include "support/WsClient.hpp"

using namespace qor::config_server::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int ROUND_TRIPS_PER_CLIENT = 2000;

const std::string REQUEST =
    envelope({eventJson("canopen.getValue", "bench", Parameters{{"address", "0x60460120"}})});

// Microseconds of every round trip of one client.
std::vector<double> roundTrips(int port, int count) {
    WsClient client;
    if (!client.connect("127.0.0.1", port)) {
        throw std::runtime_error("connection refused");
    }
    std::vector<double> times;
    times.reserve(count);
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        client.sendText(REQUEST);
        if (!client.receive()) {
            throw std::runtime_error("no answer");
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return times;
}

double percentile(std::vector<double> times, double fraction) {
    std::sort(times.begin(), times.end());
    return times[static_cast<std::size_t>(fraction * static_cast<double>(times.size() - 1))];
}

void measureClients(int port, int clients) {
    std::vector<std::vector<double>> perClient(clients);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] { perClient[i] = roundTrips(port, ROUND_TRIPS_PER_CLIENT); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::vector<double> all;
    for (const auto& times : perClient) {
        all.insert(all.end(), times.begin(), times.end());
    }
    std::cout << "canopen.getValue round trip, " << clients << " client(s): median " << percentile(all, 0.5)
              << " us, p99 " << percentile(all, 0.99) << " us (" << all.size() << " round trips)\n";
}

// A line of /proc/PID/status, such as "VmRSS:" or "VmHWM:".
std::string memoryFigure(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(name, 0) == 0) {
            return line.substr(line.find_first_not_of(" \t", name.size()));
        }
    }
    return "unknown";
}

// Each client sends one message of the largest size read, all brackets, and waits for the probe's
// answer that follows it.
void sendNestedAtOnce(int port, int clients) {
    const std::string nested(16 * 1024 * 1024 - 16, '[');
    const std::string probe = envelope({eventJson("probe", "after")});
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&] {
            WsClient client;
            if (!client.connect("127.0.0.1", port)) {
                throw std::runtime_error("connection refused");
            }
            client.sendText(nested);
            client.sendText(probe);
            if (!client.receive(120s)) {
                throw std::runtime_error("no answer");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

}  // namespace

int main() {
    ServiceProcess service(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
    const int port = freeLoopbackPort();
    service.start({"--port", std::to_string(port)});
    if (!service.waitForLine("Controller is ready!", 30s) || !service.waitForLine("- port : ", 30s)) {
        std::cerr << "the service did not start:\n" << service.standardError();
        return 1;
    }

    measureClients(port, 1);
    measureClients(port, 16);

    std::cout << "resident memory, no client: " << memoryFigure(service.pid(), "VmRSS:") << '\n';
    std::vector<std::unique_ptr<WsClient>> idle;
    for (int i = 0; i < 128; ++i) {
        idle.push_back(std::make_unique<WsClient>());
        if (!idle.back()->connect("127.0.0.1", port)) {
            std::cerr << "client " << i << " refused\n";
            return 1;
        }
    }
    service.waitForLine("Total clients: 128\n", 30s);
    std::cout << "resident memory, 128 idle clients: " << memoryFigure(service.pid(), "VmRSS:") << '\n';
    idle.clear();

    sendNestedAtOnce(port, 16);
    std::cout << "peak resident memory, 16 clients sending 16 MiB of nesting at once: "
              << memoryFigure(service.pid(), "VmHWM:") << '\n';
    return 0;
}
