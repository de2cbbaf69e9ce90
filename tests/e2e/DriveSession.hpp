#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "e2e/Envelope.hpp"
#include "e2e/ServiceFixture.hpp"
#include "support/FreePort.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {

// One client talking to the service on the bundled drive, one event at a time; the service can be
// started again on the drive's stored state, as after a power cycle.
class DriveSession : public ServiceFixture {
protected:
    // Starts the service with the given simulation settings (such as injected failures) and connects.
    void open(const std::map<std::string, std::string>& simulation = {}) {
        for (const auto& [key, value] : simulation) {
            simulate(key, value);
        }
        startReady();
        ASSERT_TRUE(client->connect("127.0.0.1", port));
    }

    // The answer to one event; the applies wait 5 s before they answer.
    nlohmann::json call(const std::string& type, const std::optional<Parameters>& parameters = {}) {
        nlohmann::json event{{"eventType", type}, {"eventId", "e2e"}};
        if (parameters) {
            event["eventParameters"] = nlohmann::json::array();
            for (const auto& [key, value] : *parameters) {
                event["eventParameters"].push_back({{"key", key}, {"value", value}});
            }
        }
        client->sendText(envelope({event.dump()}));
        const auto message = client->receive(std::chrono::seconds(30));
        if (!message) {
            ADD_FAILURE() << type << ": no answer";
            return {};
        }
        return nlohmann::json::parse(message->data);
    }

    // An object of the drive as "canopen.getValue" shows it.
    std::string value(const std::string& address) {
        const auto answer = call("canopen.getValue", Parameters{{"address", address}});
        EXPECT_EQ(answer["error"], 0) << address << " " << answer.dump();
        return answer["message"];
    }

    void setValue(const std::string& address, const std::string& text) {
        const auto answer = call("canopen.setValue", Parameters{{"address", address}, {"value", text}});
        ASSERT_EQ(answer["error"], 0) << address << " " << answer.dump();
    }

    static void expectSuccess(const nlohmann::json& answer) {
        EXPECT_EQ(answer["progress"], 1.0) << answer.dump();
        EXPECT_EQ(answer["error"], 0);
        EXPECT_EQ(answer["message"], "");
    }

    // Ends the service without any further store and starts a new one on the drive's stored state.
    void restart() {
        client->close();
        service.stop();
        restarted.setConfigValue("simulation", "stateDirectory", (service.folder() / "state").string());
        const int restartedPort = freeLoopbackPort();
        restarted.start({"--port", std::to_string(restartedPort)});
        ASSERT_TRUE(restarted.waitForLine("Controller is ready!", std::chrono::seconds(30)))
            << restarted.standardError();
        ASSERT_TRUE(restarted.waitForLine("- port : ", std::chrono::seconds(30)))
            << restarted.standardError();
        client = std::make_unique<WsClient>();
        ASSERT_TRUE(client->connect("127.0.0.1", restartedPort));
    }

    std::unique_ptr<WsClient> client = std::make_unique<WsClient>();
    ServiceProcess restarted{RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config"};
};

}  // namespace qor::config_server::test
