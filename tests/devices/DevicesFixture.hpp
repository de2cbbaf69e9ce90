#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/DevicesHandler.hpp"
#include "server/Sleep.hpp"
#include "server/WholeText.hpp"
#include "support/FakeService.hpp"
#include "support/RecordingSocket.hpp"

namespace qor::config_server::test {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// A devices handler on the recording fake core. Waits do not sleep: each one is noted among the core
// calls as "sleep(<milliseconds>)".
class DevicesFixture : public ::testing::Test {
protected:
    DevicesFixture() {
        setSleepFunction([this](std::chrono::milliseconds duration) {
            service.note("sleep(" + std::to_string(duration.count()) + ")");
        });
    }
    ~DevicesFixture() override { setSleepFunction({}); }

    static msg::config_server::Event event(const std::string& type,
                                           std::optional<Parameters> parameters = {}) {
        msg::config_server::Event event{type, "id-7", {}};
        if (parameters) {
            event.eventParameters.emplace();
            for (auto& [key, value] : *parameters) {
                event.eventParameters->push_back({key, value});
            }
        }
        return event;
    }

    // Handles the event, which must succeed.
    void handle(const msg::config_server::Event& request) {
        try {
            handler.process(socket, request);
        } catch (const std::exception& e) {
            FAIL() << request.eventType << " failed: " << e.what();
        }
    }

    // Handles the event, which must fail; the text it failed with, as the client receives it.
    std::string failureOf(const msg::config_server::Event& request) {
        try {
            handler.process(socket, request);
        } catch (const std::exception& e) {
            return failureText(e);
        }
        ADD_FAILURE() << request.eventType << " did not fail";
        return {};
    }

    // The only message sent so far, parsed.
    nlohmann::json onlySent() const {
        if (socket.sent.size() != 1) {
            ADD_FAILURE() << socket.sent.size() << " messages sent";
            return {};
        }
        return nlohmann::json::parse(socket.sent[0]);
    }

    FakeService service;
    std::mutex driveMutex;
    DevicesHandler handler{service, driveMutex};
    RecordingSocket socket;
};

}  // namespace qor::config_server::test
