/*
 * Sends each event alone in an envelope over a client and reads back its one answer, parsed. Also
 * checks the progress, error and message fields of such answers.
 */
#include "e2e/EventCall.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace qor::config_server::test {

using nlohmann::json;

json call(WsClient& client, const std::string& type, const std::optional<Parameters>& parameters) {
    // Built with nlohmann::json, so the type and values are escaped, unlike in eventJson. The
    // parameter array is sent, even when empty, whenever parameters is set.
    json event{{"eventType", type}, {"eventId", "e2e"}};
    if (parameters) {
        event["eventParameters"] = json::array();
        for (const auto& [key, value] : *parameters) {
            event["eventParameters"].push_back({{"key", key}, {"value", value}});
        }
    }
    client.sendText(envelope({event.dump()}));
    const auto message = client.receive();
    if (!message) {
        // No answer gives a failure and a null json, so the caller's field checks fail rather than
        // the parse throwing.
        ADD_FAILURE() << type << ": no answer";
        return {};
    }
    return json::parse(message->data);
}

json withoutHeader(json reply) {
    for (const char* key : {"headerId", "timestamp", "version", "eventType", "eventId"}) {
        reply.erase(key);
    }
    return reply;
}

bool succeeded(const json& feedback) {
    return feedback["progress"] == 1.0 && feedback["error"] == 0;
}

void expectSuccess(const json& feedback) {
    EXPECT_TRUE(succeeded(feedback)) << feedback.dump();
    EXPECT_EQ(feedback["message"], "");
}

}  // namespace qor::config_server::test
