#pragma once

#include <rapidjson/document.h>

namespace json_dto {

using allocator_t = rapidjson::Document::AllocatorType;

// Handed to a record's json_io when the record is read: each member reads itself from the object.
class json_input_t {
public:
    explicit json_input_t(const rapidjson::Value& object) : m_object(object) {}

    template <class Member>
    json_input_t& operator&(const Member& member) {
        member.read_from(m_object);
        return *this;
    }

private:
    const rapidjson::Value& m_object;
};

// Handed to a record's json_io when the record is written: each member adds itself to the object.
class json_output_t {
public:
    json_output_t(rapidjson::Value& object, allocator_t& allocator)
        : m_object(object), m_allocator(allocator) {}

    template <class Member>
    json_output_t& operator&(const Member& member) {
        member.write_to(m_object, m_allocator);
        return *this;
    }

private:
    rapidjson::Value& m_object;
    allocator_t& m_allocator;
};

}  // namespace json_dto
