#pragma once

#include "ws/Frame.hpp"

#include <sys/uio.h>

#include <cstddef>
#include <deque>
#include <string>

namespace ws {

// The messages of one connection that wait to be written, each cut into frames of at most
// kMaxFramePayload bytes. The payloads are kept as they were given; only the frame headers are added.
class OutgoingQueue {
public:
    void push(Opcode opcode, std::string payload);

    bool empty() const { return m_messages.empty(); }
    // What still waits, frame headers included.
    std::size_t bytes() const { return m_bytes; }

    // Fills up to `count` pieces with the bytes that wait, in wire order; returns how many it filled.
    std::size_t gather(iovec* pieces, std::size_t count) const;
    // Takes away the first `written` bytes.
    void consume(std::size_t written);
    void clear();

private:
    struct Message {
        std::string headers;  // the header of every frame, one after the other
        std::string payload;
        std::size_t written = 0;  // wire bytes of this message already written
    };

    std::deque<Message> m_messages;
    std::size_t m_bytes = 0;
};

}  // namespace ws
