#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "e2e/Envelope.hpp"
#include "e2e/ServiceFixture.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {

// CAN settings other than the bundled drive's defaults.
inline const Parameters APPLIED_CAN_CONFIGURATION = {
    {"node_id", "9"},
    {"bit_timing", "4"},
    {"rt_activated", "1"},
    {"producer_time", "250"},
    {"can_id_emcy", "153"},
    {"can_id_sync", "129"},
    {"communication_error_code", "1"},
    {"emergency_error_code", "2"},
    {"emergency_warning_code", "0"},
};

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
