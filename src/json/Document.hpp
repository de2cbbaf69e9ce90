#pragma once

#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "json/Values.hpp"

namespace json_dto {

namespace detail {

// One text parsed as one document. The text is read from a copy of its own, which the document's
// strings point into, so both live as long as this object. A parse failure raises ex_t with
// RapidJSON's message and the byte offset from the start of the text.
class ParsedText {
public:
    explicit ParsedText(const std::string& text);

    ParsedText(const ParsedText&) = delete;
    ParsedText& operator=(const ParsedText&) = delete;

    const rapidjson::Value& root() const { return m_document; }

private:
    std::unique_ptr<char[]> m_text;
    rapidjson::Document m_document;
};

// The compact text of a document.
std::string writeDocument(const rapidjson::Document& document);

}  // namespace detail

// Reads into an existing object member by member, so a failure leaves what was read before it.
template <class T>
void from_json(const std::string& text, T& into) {
    const detail::ParsedText parsed(text);
    read_json_value(into, parsed.root());
}

template <class T>
T from_json(const std::string& text) {
    T result{};
    from_json(text, result);
    return result;
}

template <class T>
std::string to_json(const T& record) {
    rapidjson::Document document;
    write_json_value(record, document, document.GetAllocator());
    return detail::writeDocument(document);
}

}  // namespace json_dto
