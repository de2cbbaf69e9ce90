#pragma once

#include <exception>
#include <string>
#include <utility>

namespace qor::config_server {

// A failure text that repeats a client's text may hold U+0000, where what() would end it: such a
// failure keeps its text whole here as well.
class WholeText {
public:
    const std::string& text() const noexcept { return m_text; }

protected:
    explicit WholeText(std::string text) : m_text(std::move(text)) {}
    ~WholeText() = default;

private:
    std::string m_text;
};

// A failure of the standard kind Error whose text is kept whole.
template <class Error>
class WholeTextError : public Error, public WholeText {
public:
    explicit WholeTextError(const std::string& text) : Error(text), WholeText(text) {}
};

// The whole text of a failure: what() unless the failure keeps a whole text.
inline std::string failureText(const std::exception& failure) {
    const auto* whole = dynamic_cast<const WholeText*>(&failure);
    return whole != nullptr ? whole->text() : failure.what();
}

}  // namespace qor::config_server
