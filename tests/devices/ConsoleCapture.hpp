#pragma once

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace qor::config_server::test {

// Whatever the handler prints on standard output while this lives.
class ConsoleCapture {
public:
    ConsoleCapture() : m_previous(std::cout.rdbuf(m_text.rdbuf())) {}
    ~ConsoleCapture() { std::cout.rdbuf(m_previous); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_previous;
};

}  // namespace qor::config_server::test
