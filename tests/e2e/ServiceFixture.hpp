#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "e2e/Envelope.hpp"
#include "support/FreePort.hpp"
#include "support/ServiceProcess.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {

using namespace std::chrono_literals;

// Whether the log on standard error holds the record: level name, context, function (any source line)
// and the whole text.
bool hasLogRecord(const std::string& log, const std::string& level, int context, const std::string& function,
                  const std::string& text);

// The service binary on the bundled configuration, in a folder of its own, on a free loopback port.
class ServiceFixture : public ::testing::Test {
protected:
    void startService(std::vector<std::string> arguments = {},
                      std::map<std::string, std::string> environment = {}) {
        arguments.insert(arguments.end(), {"--port", std::to_string(port)});
        service.start(arguments, environment);
    }

    // Starts and waits until the server listens.
    void startListening(std::map<std::string, std::string> environment = {}) {
        startService({}, std::move(environment));
        ASSERT_TRUE(service.waitForLine("- port : ", 30s)) << service.standardError();
    }

    // Starts and waits until the drive link is ready.
    void startReady(std::map<std::string, std::string> environment = {}) {
        startService({}, std::move(environment));
        ASSERT_TRUE(service.waitForLine("Controller is ready!", 30s)) << service.standardError();
        ASSERT_TRUE(service.waitForLine("- port : ", 30s)) << service.standardError();
    }

    // Stops the service and starts the binary again on the drive state the service stored; true once the
    // restarted drive is ready and the client is connected to it.
    bool restartOnStoredState(ServiceProcess& restarted, WsClient& client) {
        restarted.setConfigValue("simulation", "stateDirectory", (service.folder() / "state").string());
        service.stop();
        const int restartedPort = freeLoopbackPort();
        restarted.start({"--port", std::to_string(restartedPort)});
        if (!restarted.waitForLine("Controller is ready!", 30s) || !restarted.waitForLine("- port : ", 30s) ||
            !client.connect("127.0.0.1", restartedPort)) {
            ADD_FAILURE() << "the restarted service is not ready: " << restarted.standardError();
            return false;
        }
        return true;
    }

    // The answer of the service restarted on its stored drive state to one event without parameters.
    std::string answerAfterRestart(const std::string& type) {
        ServiceProcess restarted(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
        WsClient client;
        if (!restartOnStoredState(restarted, client)) {
            return "{}";
        }
        client.sendText(envelope({eventJson(type, "id")}));
        const auto answer = client.receive();
        if (!answer) {
            ADD_FAILURE() << "no answer after the restart";
            return "{}";
        }
        return answer->data;
    }

    void simulate(const std::string& key, const std::string& value) {
        service.setConfigValue("simulation", key, value);
    }

    // A log record on standard error: level name, context, function and the whole text.
    bool hasRecord(const std::string& level, int context, const std::string& function,
                   const std::string& text) {
        return hasLogRecord(service.standardError(), level, context, function, text);
    }

    // Starts a further service on a free port: start-up must end with status 1 and this error record of
    // the entry function.
    void expectStartUpFailure(ServiceProcess& other, int context, const std::string& text,
                              const std::map<std::string, std::string>& environment = {}) {
        other.start({"--port", std::to_string(freeLoopbackPort())}, environment);
        EXPECT_EQ(other.waitForExit(30s), 1) << text;
        EXPECT_TRUE(hasLogRecord(other.standardError(), "ERROR", context, "main", text))
            << text << "\n"
            << other.standardError();
    }

    int countOf(const std::string& text, const std::string& in) {
        int count = 0;
        for (auto at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size())) {
            ++count;
        }
        return count;
    }

    ServiceProcess service{RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config"};
    int port = freeLoopbackPort();
};

}  // namespace qor::config_server::test
