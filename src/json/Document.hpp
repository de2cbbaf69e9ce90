#pragma once

#include <string>

#include <rapidjson/document.h>

#include "json/Values.hpp"

namespace json_dto {

namespace detail {

// Parses the whole text as one document; a parse failure raises ex_t with RapidJSON's message and
// the byte offset from the start of the text.
void parseDocument(const std::string& text, rapidjson::Document& into);

// The compact text of a document.
std::string writeDocument(const rapidjson::Document& document);

}  // namespace detail

// Reads into an existing object member by member, so a failure leaves what was read before it.
template <class T>
void from_json(const std::string& text, T& into) {
    rapidjson::Document document;
    detail::parseDocument(text, document);
    read_json_value(into, document);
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
