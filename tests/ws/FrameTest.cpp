/*
 * Checks the frame codec against hand-written bytes. Headers must use the shortest length form,
 * close payloads and control opcodes must come out right, and a received header must decode only
 * once all of it is present. Unmasking must give the same bytes whether a payload is unmasked
 * whole or in two pieces.
 */
#include "ws/Frame.hpp"

#include "ws/CloseStatus.hpp"

#include <gtest/gtest.h>

#include <array>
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
    // The lengths straddle each change of form. Up to 125 fits in the second byte, 126 to 65535
    // add two length bytes, and 65536 needs eight, hence headers of 2, 4 and 10 bytes. None of
    // these headers carries a mask key.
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
    // The status comes first, high byte first, followed by the message bytes unchanged.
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

TEST(FrameTest, AReceivedHeaderIsReadOnceAllOfItHasArrived) {
    const std::string mask = "\x01\x02\x03\x04";
    // A masked header with a two-byte length takes 2 + 2 + 4 = 8 bytes. Every shorter prefix, the
    // empty one included, must yield nothing.
    const std::string shortText = std::string("\x81\xfe\x01\x00", 4) + mask;
    for (std::size_t size = 0; size < shortText.size(); ++size) {
        EXPECT_FALSE(decodeFrameHeader(shortText.substr(0, size))) << size;
    }
    // Bytes after the header are ignored; `size` counts the header alone.
    const auto text = decodeFrameHeader(shortText + "payload");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->fin);
    EXPECT_EQ(text->reserved, 0);
    EXPECT_EQ(text->opcode, Opcode::Text);
    EXPECT_TRUE(text->masked);
    EXPECT_EQ(text->payloadLength, 256u);
    EXPECT_EQ(text->size, 8u);
    EXPECT_EQ(text->mask, (std::array<unsigned char, 4>{1, 2, 3, 4}));

    // With no mask bit no key follows, so the eight length bytes end the header at 10. The length
    // needs more than 32 bits.
    const auto binary = decodeFrameHeader(std::string("\x72\x7f\x00\x00\x00\x01\x00\x00\x00\x05", 10));
    ASSERT_TRUE(binary);
    EXPECT_FALSE(binary->fin);
    EXPECT_EQ(binary->reserved, 7);
    EXPECT_EQ(binary->opcode, Opcode::Binary);
    EXPECT_FALSE(binary->masked);
    EXPECT_EQ(binary->payloadLength, 0x100000005u);
    EXPECT_EQ(binary->size, 10u);
}

TEST(FrameTest, UnmaskingKeepsTheKeyInStepAtEveryLength) {
    const std::array<unsigned char, 4> mask{0x37, 0xfa, 0x21, 0x3d};
    // Sizes 0 to 41 hit every remainder modulo 4 many times. The inner loop tries every split,
    // including 0 and the full size.
    for (std::size_t size = 0; size <= 41; ++size) {
        std::string payload;
        std::string expected;
        for (std::size_t i = 0; i < size; ++i) {
            payload.push_back(static_cast<char>('a' + i % 26));
            expected.push_back(static_cast<char>(payload.back() ^ mask[i % 4]));
        }
        std::string whole = payload;
        unmask(whole.data(), whole.size(), mask, 0);
        EXPECT_EQ(whole, expected) << size;
        // As a frame arrives: two pieces, the second one unmasked from where the first one ended.
        for (std::size_t split = 0; split <= size; ++split) {
            std::string pieces = payload;
            unmask(pieces.data(), split, mask, 0);
            // The last argument is the payload offset the piece starts at, so the key continues
            // from that offset modulo 4. A split at 1, for example, starts the second piece with
            // mask[1].
            unmask(pieces.data() + split, size - split, mask, split);
            EXPECT_EQ(pieces, expected) << size << " split at " << split;
        }
    }
}

}  // namespace
}  // namespace ws
