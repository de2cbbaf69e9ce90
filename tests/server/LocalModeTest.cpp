/*
 * Checks writeLocalModeObjects against a FakeService that records each call as text. The function
 * is expected to write eleven fixed objects in order, then read the connected node id and write
 * three COB-IDs derived from it. The first failing call throws CommunicationException carrying its
 * status, and no later call is made.
 */
#include "server/LocalMode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/CommunicationException.hpp"
#include "support/FakeService.hpp"

namespace qor::config_server {
namespace {

// Expected calls, in order and with values in decimal as the fake records them; calls are compared
// as a whole sequence.
const std::vector<std::string> FIXED_WRITES = {
    "setValueUInt32(0x10180120, 2620)",       "setValueUInt32(0x10180220, 3)",
    "setValueUInt32(0x10180320, 131072)",     "setValueUInt32(0x10180420, 825367030)",
    "setValueUInt32(0x22040020, 3)",          "setValueUInt32(0x22020020, 131327)",
    "setValueUInt32(0x22000020, 777)",        "setValueUInt32(0x22010020, 7)",
    "setValueUInt32(0x66430020, 1717567744)", "setValueUInt32(0x13010520, 287)",
    "setValueUInt32(0x13010620, 288)",
};

// Appends the node id read and the three node-dependent writes after the fixed ones.
std::vector<std::string> withNodeWrites(std::uint32_t sdoRx, std::uint32_t sdoTx, std::uint32_t emcy) {
    auto calls = FIXED_WRITES;
    calls.push_back("getConnectedNodeId()");
    calls.push_back("setValueUInt32(0x12000120, " + std::to_string(sdoRx) + ")");
    calls.push_back("setValueUInt32(0x12000220, " + std::to_string(sdoTx) + ")");
    calls.push_back("setValueUInt32(0x10140020, " + std::to_string(emcy) + ")");
    return calls;
}

TEST(LocalModeTest, WritesTheBenchObjectsThenTheCobIdsOfTheConnectedNode) {
    struct Case {
        std::uint8_t nodeId;
        std::vector<std::string> calls;
    };
    // For node 5 the three values are 0x600+5 = 0x605, 0x580+5 = 0x585 and 0x80+5 = 0x85; node 127
    // gives 0x67F, 0x5FF and 0xFF.
    const Case cases[] = {
        {5, withNodeWrites(0x605, 0x585, 0x85)},
        {127, withNodeWrites(0x67F, 0x5FF, 0xFF)},
    };
    for (const auto& c : cases) {
        test::FakeService service;
        service.connectedNodeId = c.nodeId;
        writeLocalModeObjects(service);
        EXPECT_EQ(service.calls(), c.calls) << int(c.nodeId);
    }
}

TEST(LocalModeTest, TheFirstFailedWriteEndsTheSequence) {
    test::FakeService service;
    service.failOn("setValueUInt32", -3, 6);
    try {
        writeLocalModeObjects(service);
        FAIL() << "no failure";
    } catch (const CommunicationException& e) {
        // The status -3 is carried in the message.
        EXPECT_STREQ(e.what(), "Internal error : -3");
    }
    // Recording stops after six writes, so neither the remaining writes nor the node id read are
    // attempted.
    EXPECT_EQ(service.calls(), std::vector<std::string>(FIXED_WRITES.begin(), FIXED_WRITES.begin() + 6));
}

TEST(LocalModeTest, AFailedNodeIdReadEndsTheSequence) {
    test::FakeService service;
    service.failOn("getConnectedNodeId", 5);
    try {
        writeLocalModeObjects(service);
        FAIL() << "no failure";
    } catch (const CommunicationException& e) {
        EXPECT_STREQ(e.what(), "Internal error : 5");
    }
    // All fixed writes happen first; the failed read is recorded, and no COB-ID write follows it.
    auto expected = FIXED_WRITES;
    expected.push_back("getConnectedNodeId()");
    EXPECT_EQ(service.calls(), expected);
}

}  // namespace
}  // namespace qor::config_server
