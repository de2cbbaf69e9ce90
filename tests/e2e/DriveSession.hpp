#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

#include "e2e/EventCall.hpp"
#include "e2e/ServiceFixture.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {

// One client talking to the service on the bundled drive, one event at a time.
class DriveSession : public ServiceFixture {
protected:
    // Starts the service with the given simulation settings (such as injected failures) and connects.
    void open(const std::map<std::string, std::string>& simulation = {}) {
        for (const auto& [key, value] : simulation) {
            simulate(key, value);
        }
        startReady();
        ASSERT_TRUE(client.connect("127.0.0.1", port));
    }

    nlohmann::json call(const std::string& type, const std::optional<Parameters>& parameters = {}) {
        return test::call(client, type, parameters);
    }
    nlohmann::json call(const std::string& type, const Parameters& parameters) {
        return test::call(client, type, parameters);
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

    WsClient client;
};

}  // namespace qor::config_server::test
