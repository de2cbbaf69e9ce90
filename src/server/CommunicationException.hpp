#pragma once

#include <exception>
#include <string>

namespace qor::config_server {

// Raised when an operation of the drive core returns a status other than success.
class CommunicationException : public std::exception {
public:
    explicit CommunicationException(std::string message) : m_message(std::move(message)) {}
    ~CommunicationException() override = default;

    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

}  // namespace qor::config_server
