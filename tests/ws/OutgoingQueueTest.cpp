/*
 * Checks that OutgoingQueue turns queued messages into frames in the order pushed and splits a
 * long message into several frames. bytes() and the gathered buffers must also agree however much
 * of the queue a partial write took.
 */
#include "ws/OutgoingQueue.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace ws {
namespace {

// Everything the queue would write now, when every write may take `pieces` pieces at the most.
std::string waiting(const OutgoingQueue& queue, std::size_t pieces = 3) {
    std::string bytes;
    // Works on a copy, so inspecting the queue consumes nothing. Each round gathers at most
    // `pieces` buffers, and 8 is the room of the array.
    OutgoingQueue copy = queue;
    while (!copy.empty()) {
        std::array<iovec, 8> gathered{};
        const std::size_t count = copy.gather(gathered.data(), pieces);
        std::size_t taken = 0;
        for (std::size_t i = 0; i < count; ++i) {
            bytes.append(static_cast<const char*>(gathered[i].iov_base), gathered[i].iov_len);
            taken += gathered[i].iov_len;
        }
        copy.consume(taken);
    }
    return bytes;
}

TEST(OutgoingQueueTest, MessagesGoOutAsFramesInOrderWhateverPartOfThemWasWritten) {
    const std::string big(70000, 'b');
    OutgoingQueue queue;
    queue.push(Opcode::Text, big);
    queue.push(Opcode::Binary, "abc");
    queue.push(Opcode::Close, "");
    // The 70000 bytes go out as 32767 + 32767 + 4466. The first frame is typed Text and the later
    // ones Continuation, with the end bit only on the last.
    const std::string wire = encodeFrameHeader(Opcode::Text, false, 32767) + big.substr(0, 32767) +
                             encodeFrameHeader(Opcode::Continuation, false, 32767) +
                             big.substr(32767, 32767) + encodeFrameHeader(Opcode::Continuation, true, 4466) +
                             big.substr(65534) + encodeFrameHeader(Opcode::Binary, true, 3) + "abc" +
                             encodeFrameHeader(Opcode::Close, true, 0);
    EXPECT_EQ(queue.bytes(), wire.size());
    EXPECT_EQ(waiting(queue), wire);

    // Writes that end inside a header, at a frame's end and inside a payload.
    std::size_t written = 0;
    // Each of these frames has a 4-byte header. So steps 1 and 3 finish the first header, 32767
    // ends the first frame, and 32770 stops one byte short of the end of the second frame.
    for (const std::size_t step : {1, 3, 32767, 32770, 4467, 2, 5}) {
        queue.consume(step);
        written += step;
        EXPECT_EQ(queue.bytes(), wire.size() - written) << written;
        EXPECT_EQ(waiting(queue, 1), wire.substr(written)) << written;
    }
    queue.consume(wire.size() - written);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.bytes(), 0u);
}

}  // namespace
}  // namespace ws
