#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "devices/DevicesFixture.hpp"

namespace qor::config_server::test {

// One failing request of a write event: its parameters, the core failure injected before it, the text
// the client receives and every core call made up to the failure.
struct WriteFailureCase {
    std::string name;
    std::optional<Parameters> parameters;
    std::function<void(FakeService&)> inject;
    std::string text;
    std::vector<std::string> calls;
};

inline void PrintTo(const WriteFailureCase& failure, std::ostream* out) {
    *out << failure.name;
}

inline std::string caseName(const ::testing::TestParamInfo<WriteFailureCase>& info) {
    return info.param.name;
}

// The rows of every apply that takes one list parameter under `key`: no parameter list, another key,
// a second parameter. Each is refused right after the pre-operational switch.
inline std::vector<WriteFailureCase> listParameterRows(const std::string& key, const std::string& otherKey,
                                                       const std::string& list) {
    const std::vector<std::string> switchOnly{"sendNMTCommand(128)"};
    return {
        {"NoParameterList", std::nullopt, {}, "bad optional access", switchOnly},
        {"OtherKey", Parameters{{otherKey, list}}, {}, "Invalid event parameters", switchOnly},
        {"SecondParameter", Parameters{{key, list}, {key, list}}, {}, "Invalid event parameters", switchOnly},
    };
}

// Each row on a handler of its own.
class WriteFailureTest : public DevicesFixture, public ::testing::WithParamInterface<WriteFailureCase> {
protected:
    void expectFailure(const std::string& eventType) {
        const auto& failure = GetParam();
        if (failure.inject) {
            failure.inject(service);
        }
        EXPECT_EQ(failureOf(event(eventType, failure.parameters)), failure.text);
        EXPECT_EQ(service.calls(), failure.calls);
        EXPECT_TRUE(socket.sent.empty());
    }
};

// The core calls from the given position on.
inline std::vector<std::string> callsFrom(const FakeService& service, std::size_t position) {
    return {service.calls().begin() + static_cast<std::ptrdiff_t>(position), service.calls().end()};
}

}  // namespace qor::config_server::test
