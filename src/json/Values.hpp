#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "json/Exception.hpp"
#include "json/RecordIo.hpp"

namespace json_dto {

void read_json_value(std::string& into, const rapidjson::Value& value);
void read_json_value(bool& into, const rapidjson::Value& value);
void read_json_value(std::uint8_t& into, const rapidjson::Value& value);
void read_json_value(std::uint16_t& into, const rapidjson::Value& value);
void read_json_value(std::uint32_t& into, const rapidjson::Value& value);
void read_json_value(std::int32_t& into, const rapidjson::Value& value);
void read_json_value(double& into, const rapidjson::Value& value);

void write_json_value(const std::string& from, rapidjson::Value& out, allocator_t& allocator);
void write_json_value(bool from, rapidjson::Value& out, allocator_t& allocator);
void write_json_value(std::uint8_t from, rapidjson::Value& out, allocator_t& allocator);
void write_json_value(std::uint16_t from, rapidjson::Value& out, allocator_t& allocator);
void write_json_value(std::uint32_t from, rapidjson::Value& out, allocator_t& allocator);
void write_json_value(std::int32_t from, rapidjson::Value& out, allocator_t& allocator);
void write_json_value(double from, rapidjson::Value& out, allocator_t& allocator);

template <class T>
void read_json_value(std::vector<T>& into, const rapidjson::Value& value);
template <class T>
void write_json_value(const std::vector<T>& from, rapidjson::Value& out, allocator_t& allocator);

// A record: any type with a json_io description.
template <class T>
void read_json_value(T& into, const rapidjson::Value& value);
template <class T>
void write_json_value(const T& from, rapidjson::Value& out, allocator_t& allocator);

// The list is emptied only once the value is known to be an array, and an element joins it only
// when it has been read whole, so a failure keeps the elements read before it.
template <class T>
void read_json_value(std::vector<T>& into, const rapidjson::Value& value) {
    if (!value.IsArray()) {
        throw ex_t("value is not an array");
    }
    into.clear();
    for (const rapidjson::Value& element : value.GetArray()) {
        T item{};
        read_json_value(item, element);
        into.push_back(std::move(item));
    }
}

template <class T>
void write_json_value(const std::vector<T>& from, rapidjson::Value& out, allocator_t& allocator) {
    out.SetArray();
    for (const T& item : from) {
        rapidjson::Value element;
        write_json_value(item, element, allocator);
        out.PushBack(element, allocator);
    }
}

template <class T>
void read_json_value(T& into, const rapidjson::Value& value) {
    json_input_t input(value);
    into.json_io(input);
}

// One description serves both directions, so json_io is not const; writing only reads the members.
template <class T>
void write_json_value(const T& from, rapidjson::Value& out, allocator_t& allocator) {
    out.SetObject();
    json_output_t output(out, allocator);
    const_cast<T&>(from).json_io(output);
}

}  // namespace json_dto
