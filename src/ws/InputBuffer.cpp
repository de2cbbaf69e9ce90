/*
 * Holds received bytes as a window [m_begin, m_end) inside one heap block of m_capacity bytes. A
 * reader calls prepare for the room it needs, reads into it and then calls commit. Callers read
 * the bytes through data and drop the handled ones with consume.
 */
#include "ws/InputBuffer.hpp"

#include <algorithm>
#include <cstring>

namespace ws {

namespace {

// A buffer grown for a large message is given back once it is empty again.
constexpr std::size_t kKeptCapacity = 64 * 1024;

}  // namespace

void InputBuffer::consume(std::size_t count) {
    // Consuming more than is held only empties the buffer.
    m_begin += std::min(count, size());
    if (m_begin == m_end) {
        // Once the buffer is empty, the offsets go back to zero so the next prepare finds the
        // whole block free without moving anything.
        m_begin = m_end = 0;
        if (m_capacity > kKeptCapacity) {
            m_bytes.reset();
            m_capacity = 0;
        }
    }
}

char* InputBuffer::prepare(std::size_t count) {
    if (m_capacity - m_end >= count) {
        return m_bytes.get() + m_end;
    }
    const std::size_t held = size();
    // When compacting would make enough room, the held bytes move to the front; memmove is used
    // because the two ranges can overlap.
    if (m_capacity - held >= count) {
        std::memmove(m_bytes.get(), m_bytes.get() + m_begin, held);
    } else {
        // Growth at least doubles the block; for example, 1000 held, 3500 asked and capacity 4096
        // gives max(4500, 8192) = 8192.
        const std::size_t capacity = std::max(held + count, 2 * m_capacity);
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
        // The copy is skipped when nothing is held, because m_bytes may still be null.
        if (held > 0) {
            std::memcpy(bytes.get(), m_bytes.get() + m_begin, held);
        }
        m_bytes = std::move(bytes);
        m_capacity = capacity;
    }
    m_begin = 0;
    m_end = held;
    return m_bytes.get() + m_end;
}

}  // namespace ws
