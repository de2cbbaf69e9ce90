#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace ws {

// The bytes a connection has received and not yet taken up. Room is made only for what is about to
// be read, so an idle connection holds little, and a large frame is read into one piece.
class InputBuffer {
public:
    std::string_view data() const { return {m_bytes.get() + m_begin, m_end - m_begin}; }
    char* mutableData() { return m_bytes.get() + m_begin; }
    std::size_t size() const { return m_end - m_begin; }

    void consume(std::size_t count);

    // Free room of at least `count` bytes after the data, for the next read.
    char* prepare(std::size_t count);
    std::size_t room() const { return m_capacity - m_end; }
    void commit(std::size_t count) { m_end += count; }

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_capacity = 0;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

}  // namespace ws
