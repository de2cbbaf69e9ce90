/*
 * Runs Handlers, the dispatcher built on a FakeService and a drive mutex, against a recording
 * socket, and checks how events fail before any core call. Unknown types fail with a message that
 * repeats the whole type, and exactly one error feedback goes out first. These include types that
 * differ only by case, by a suffix or by an embedded NUL. For canopen events the parameter list is
 * checked first, then the address text, and only then the cast of the service to a Controller,
 * which the fake never passes. failureOf turns each exception into its text through failureText,
 * so cases compare as strings.
 */
#include "server/Handlers.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <stdexcept>
#include <string>

#include "server/WholeText.hpp"
#include "support/FakeService.hpp"
#include "support/RecordingSocket.hpp"

namespace qor::config_server {
namespace {

using msg::config_server::Event;

class HandlersTest : public ::testing::Test {
protected:
    test::FakeService service;
    std::mutex driveMutex;
    Handlers handlers{service, driveMutex};
    test::RecordingSocket socket;

    // Routes one event that must fail; returns the text it failed with.
    std::string failureOf(const std::string& eventType) {
        Event event{eventType, "id-1", {}};
        try {
            handlers.process(socket, event);
        } catch (const std::exception& e) {
            return failureText(e);
        }
        // Reached only when process returned normally; the failure is non-fatal, so a loop goes on
        // to its next case.
        ADD_FAILURE() << eventType << " did not fail";
        return {};
    }
};

TEST_F(HandlersTest, EventsThatNoFunctionServesFailWithTheWholeType) {
    const std::string types[] = {
        "canopen",
        "devices.noSuchOperation",
        "devices.getConfiguration.more",
        "Devices.getConfiguration",
        ".devices",
        "",
        "canopen.GetValue",
        // A type is compared whole, and repeated whole.
        std::string("canopen.getValue\0x", 18),
        std::string("devices.getConfiguration\0", 25),
        std::string("devices\0.getConfiguration", 25),
    };
    for (const auto& type : types) {
        // Cleared for each case, so the size check below counts only this type's feedback.
        socket.sent.clear();
        // The std::string(pointer, length) forms keep an embedded NUL and the bytes after it. For
        // example, "canopen.getValue\0x" is 18 characters, so the message and the feedback type
        // must carry all of them rather than stop at the NUL.
        EXPECT_EQ(failureOf(type), std::string("Unknown event type : ") + type);
        ASSERT_EQ(socket.sent.size(), 1u) << type;
        const auto feedback = nlohmann::json::parse(socket.sent[0]);
        EXPECT_EQ(feedback["eventType"], type);
        EXPECT_EQ(feedback["eventId"], "id-1");
        EXPECT_EQ(feedback["progress"], 0.0);
        EXPECT_EQ(feedback["error"], 1);
        EXPECT_EQ(feedback["message"], std::string("Unknown event type : ") + type);
    }
    // None of the types reached the service.
    EXPECT_TRUE(service.calls().empty());
}

TEST_F(HandlersTest, FailureFeedbackIsWrittenWithAFractionAndTheHeaderFirst) {
    failureOf("nothing");
    const std::string& text = socket.sent.at(0);
    // rfind from position 0 tests that the text begins with the headerId key.
    EXPECT_EQ(text.rfind("{\"headerId\":", 0), 0u) << text;
    // Progress is expected as the written fraction "0.0", not the integer 0.
    EXPECT_NE(
        text.find(",\"version\":\"1.0.0\",\"eventType\":\"nothing\",\"eventId\":\"id-1\",\"progress\":0.0,"
                  "\"error\":1,\"message\":\"Unknown event type : nothing\"}"),
        std::string::npos)
        << text;
}

TEST_F(HandlersTest, CanopenEventsNeedTheDriveController) {
    // The parameters and the address are well formed, so processing gets past both checks and
    // fails at the cast, because FakeService is not a Controller.
    Event event{"canopen.getValue", "id-2", {{{"address", "0x60910120"}}}};
    EXPECT_THROW(
        {
            try {
                handlers.process(socket, event);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Internal error : failed to cast to Controller");
                // Rethrown so that EXPECT_THROW still sees the runtime_error after its text has
                // been checked.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(socket.sent.size(), 1u);
    EXPECT_TRUE(service.calls().empty());
}

TEST_F(HandlersTest, CanopenParametersAreCheckedBeforeTheAddress) {
    // Lists refused for getValue: none at all, an empty list, a wrongly cased "Address", and an
    // extra "value" parameter after the address.
    const std::vector<std::optional<std::vector<msg::config_server::EventParameter>>> lists = {
        std::nullopt,
        std::vector<msg::config_server::EventParameter>{},
        std::vector<msg::config_server::EventParameter>{{"Address", "0x60910120"}},
        std::vector<msg::config_server::EventParameter>{{"address", "0x60910120"}, {"value", "1"}},
    };
    for (const auto& list : lists) {
        Event event{"canopen.getValue", "id", list};
        EXPECT_THROW(handlers.process(socket, event), std::runtime_error);
        EXPECT_EQ(nlohmann::json::parse(socket.sent.back())["message"], "Invalid event parameters");
    }
    // setValue with both parameters but "value" first is refused too, so the order of the
    // parameters matters.
    Event reversed{"canopen.setValue", "id", {{{"value", "1"}, {"address", "0x60910120"}}}};
    EXPECT_THROW(handlers.process(socket, reversed), std::runtime_error);
    EXPECT_EQ(nlohmann::json::parse(socket.sent.back())["message"], "Invalid event parameters");
}

// Refused before the drive's dictionary is looked up, which this fake core has none of.
TEST_F(HandlersTest, BadAddressTextsAreRefusedBeforeTheLookup) {
    // Covers a wrong prefix, no digits, seventeen digits and seven digits; the refusal is
    // std::invalid_argument, unlike the runtime_error of the parameter check.
    for (const char* address : {"1x10", "0x", "0x12345678901234567", "0x6091012"}) {
        Event event{"canopen.getValue", "id", {{{"address", address}}}};
        EXPECT_THROW(handlers.process(socket, event), std::invalid_argument);
        EXPECT_EQ(nlohmann::json::parse(socket.sent.back())["message"], "Invalid hex string format")
            << address;
    }
    EXPECT_TRUE(service.calls().empty());
}

}  // namespace
}  // namespace qor::config_server
