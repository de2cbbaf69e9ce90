/*
 * Turns each message into wire bytes for vectored writes. push precomputes every frame header of a
 * message and keeps the payload whole. gather then pairs header slices with payload slices without
 * copying them. After a write, consume advances through the messages by the byte count that went
 * out. m_bytes tracks the total still waiting.
 */
#include "ws/OutgoingQueue.hpp"

#include <algorithm>

namespace ws {

void OutgoingQueue::push(Opcode opcode, std::string payload) {
    Message message;
    std::size_t offset = 0;
    // The loop runs at least once, so an empty payload still yields one 2-byte header with FIN
    // set. A 40000-byte payload gives frames of 32767 and 7233 bytes, each with a 4-byte header,
    // so 8 header bytes in all.
    do {
        const std::size_t size = std::min(kMaxFramePayload, payload.size() - offset);
        const bool fin = offset + size == payload.size();
        message.headers += encodeFrameHeader(opcode, fin, size);
        offset += size;
        // Only the first frame carries the message's opcode; the rest are continuations.
        opcode = Opcode::Continuation;
    } while (offset < payload.size());
    message.payload = std::move(payload);
    m_bytes += message.headers.size() + message.payload.size();
    m_messages.push_back(std::move(message));
}

std::size_t OutgoingQueue::gather(iovec* pieces, std::size_t count) const {
    std::size_t filled = 0;
    for (const Message& message : m_messages) {
        // Walks the frames of the message as header and payload pieces, skipping what went out.
        std::size_t skip = message.written;
        std::size_t headerAt = 0;
        std::size_t payloadAt = 0;
        while (headerAt < message.headers.size()) {
            const std::size_t payloadSize = std::min(kMaxFramePayload, message.payload.size() - payloadAt);
            // Every frame but a short last one has the four-byte header of a 16-bit length.
            const std::size_t headerSize = payloadSize <= 125 ? 2 : 4;
            const std::pair<const char*, std::size_t> frame[] = {
                {message.headers.data() + headerAt, headerSize},
                {message.payload.data() + payloadAt, payloadSize},
            };
            for (const auto& [data, size] : frame) {
                // A piece already written, or one of zero length such as an empty payload, is
                // passed over without using a slot.
                if (skip >= size) {
                    skip -= size;
                    continue;
                }
                if (filled == count) {
                    return filled;
                }
                pieces[filled++] = {const_cast<char*>(data + skip), size - skip};
                skip = 0;
            }
            headerAt += headerSize;
            payloadAt += payloadSize;
        }
    }
    return filled;
}

void OutgoingQueue::consume(std::size_t written) {
    // m_bytes is lowered up front, and the loop then removes whole messages and records a partial
    // write on the first message that is not finished.
    m_bytes -= std::min(written, m_bytes);
    while (written > 0 && !m_messages.empty()) {
        Message& message = m_messages.front();
        const std::size_t left = message.headers.size() + message.payload.size() - message.written;
        if (written < left) {
            message.written += written;
            return;
        }
        written -= left;
        m_messages.pop_front();
    }
}

void OutgoingQueue::clear() {
    m_messages.clear();
    m_bytes = 0;
}

}  // namespace ws
