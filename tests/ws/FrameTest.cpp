#include "ws/Frame.hpp"

#include "ws/CloseStatus.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ws {
namespace {

TEST(FrameTest, HeaderUsesTheShortestLengthForm) {
    struct Case {
        Opcode opcode;
        bool fin;
        std::uint64_t length;
        std::string header;
    };
    const std::vector<Case> cases = {
        {Opcode::Text, true, 0, std::string("\x81\x00", 2)},
        {Opcode::Binary, true, 125, "\x82\x7d"},
        {Opcode::Text, false, 126, std::string("\x01\x7e\x00\x7e", 4)},
        {Opcode::Continuation, true, 32767, std::string("\x80\x7e\x7f\xff", 4)},
        {Opcode::Continuation, false, 65535, std::string("\x00\x7e\xff\xff", 4)},
        {Opcode::Text, true, 65536, std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
        {Opcode::Close, true, 2, "\x88\x02"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeFrameHeader(c.opcode, c.fin, c.length), c.header) << c.length;
    }
}

TEST(FrameTest, ClosePayloadCarriesStatusInNetworkOrderAndNothingForNoStatus) {
    EXPECT_EQ(encodeClosePayload(kInvalidFramePayloadDataCode, kInvalidFramePayloadDataMessage),
              "\x03\xef" + std::string(kInvalidFramePayloadDataMessage));
    EXPECT_EQ(encodeClosePayload(kNoStatusCode, ""), "");
}

TEST(FrameTest, OnlyCloseAndPingAndPongAreControlFrames) {
    for (const auto opcode : {Opcode::Close, Opcode::Ping, Opcode::Pong}) {
        EXPECT_TRUE(isControl(opcode));
    }
    for (const auto opcode : {Opcode::Continuation, Opcode::Text, Opcode::Binary}) {
        EXPECT_FALSE(isControl(opcode));
    }
}

}  // namespace
}  // namespace ws
