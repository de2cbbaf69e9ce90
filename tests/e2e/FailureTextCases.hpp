#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/Envelope.hpp"

namespace qor::config_server::test {

// One event that the service answers with a failure text that the README or docs/replies.md quotes.
struct FailureTextCase {
    std::string quoted;  // as the documents quote it, `<...>` standing for what the text names
    std::string type;
    std::optional<Parameters> parameters;  // none: the event has no "eventParameters"
    std::string message;                   // exactly as it arrives
};

// Cases answered one after the other by one service, started with these simulation settings; a case
// may rely on those before it.
struct FailureTextSession {
    std::string name;
    std::map<std::string, std::string> simulation;
    std::vector<FailureTextCase> cases;
};

const std::vector<FailureTextSession>& failureTextSessions();

}  // namespace qor::config_server::test
