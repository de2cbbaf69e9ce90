#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "e2e/Envelope.hpp"
#include "e2e/ServiceFixture.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {

// One client of the service on the bundled drive, sending one event per message.
class EventSession : public ServiceFixture {
protected:
    void SetUp() override {
        startReady();
        ASSERT_TRUE(client.connect("127.0.0.1", port));
    }

    // The answer to the event; applies wait 5 s in the service before they answer.
    nlohmann::json call(const std::string& type, const Parameters* parameters = nullptr) {
        client.sendText(envelope({eventJson(type, "id", parameters)}));
        const auto message = client.receive(30s);
        if (!message) {
            ADD_FAILURE() << type << ": no answer";
            return {};
        }
        return nlohmann::json::parse(message->data);
    }
    nlohmann::json call(const std::string& type, const Parameters& parameters) {
        return call(type, &parameters);
    }

    std::string valueAt(const std::string& address) {
        return call("canopen.getValue", {{"address", address}})["message"];
    }

    static bool succeeded(const nlohmann::json& feedback) {
        return feedback["progress"] == 1.0 && feedback["error"] == 0;
    }

    WsClient client;
};

}  // namespace qor::config_server::test
