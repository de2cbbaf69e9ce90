#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "e2e/Envelope.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {

// One event alone in its envelope, with its parameter values written as JSON strings, and its one
// answer parsed. The wait covers an apply's 5 s between its store and the reset.
nlohmann::json call(WsClient& client, const std::string& type,
                    const std::optional<Parameters>& parameters = {});

// A reply's payload: the reply without the five keys of its header.
nlohmann::json withoutHeader(nlohmann::json reply);

// A success feedback: progress 1.0, error 0.
bool succeeded(const nlohmann::json& feedback);
// A success feedback with an empty message, as every apply answers.
void expectSuccess(const nlohmann::json& feedback);

}  // namespace qor::config_server::test
