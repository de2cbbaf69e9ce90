#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "json/Exception.hpp"
#include "json/RecordIo.hpp"
#include "json/Values.hpp"

namespace json_dto {

// Reads and writes a member through read_json_value and write_json_value. A member of another kind
// (an enumeration written as a name, a list written inside an object) names its own reader-writer:
// a type with the same read and write operations; one that is only written needs only write.
struct default_reader_writer_t {
    template <class T>
    void read(T& into, const rapidjson::Value& value) const {
        read_json_value(into, value);
    }

    template <class T>
    void write(const T& from, rapidjson::Value& out, allocator_t& allocator) const {
        write_json_value(from, out, allocator);
    }
};

namespace detail {

// The member's value in the object, or null when the object has no member of that name. The first of
// duplicate names counts.
const rapidjson::Value* findMember(const rapidjson::Value& object, std::string_view name);

void addMember(rapidjson::Value& object, std::string_view name, rapidjson::Value& value,
               allocator_t& allocator);

[[noreturn]] void rethrowReading(std::string_view name, const std::exception& cause);
[[noreturn]] void rethrowWriting(std::string_view name, const std::exception& cause);

}  // namespace detail

template <class ReaderWriter, class T>
class mandatory_t {
public:
    mandatory_t(ReaderWriter readerWriter, std::string_view name, T& field)
        : m_readerWriter(readerWriter), m_name(name), m_field(field) {}

    void read_from(const rapidjson::Value& object) const {
        try {
            const rapidjson::Value* value = detail::findMember(object, m_name);
            if (value == nullptr) {
                throw ex_t("mandatory field doesn't exist");
            }
            if (value->IsNull()) {
                throw ex_t("non nullable field is null");
            }
            m_readerWriter.read(m_field, *value);
        } catch (const std::exception& cause) {
            detail::rethrowReading(m_name, cause);
        }
    }

    void write_to(rapidjson::Value& object, allocator_t& allocator) const {
        try {
            rapidjson::Value value;
            m_readerWriter.write(m_field, value, allocator);
            detail::addMember(object, m_name, value, allocator);
        } catch (const std::exception& cause) {
            detail::rethrowWriting(m_name, cause);
        }
    }

private:
    ReaderWriter m_readerWriter;
    std::string_view m_name;
    T& m_field;
};

// An absent member gives no value; null is refused as for a mandatory member.
template <class T>
class optional_t {
public:
    optional_t(std::string_view name, std::optional<T>& field) : m_name(name), m_field(field) {}

    void read_from(const rapidjson::Value& object) const {
        try {
            const rapidjson::Value* value = detail::findMember(object, m_name);
            if (value == nullptr) {
                m_field.reset();
                return;
            }
            if (value->IsNull()) {
                throw ex_t("non nullable field is null");
            }
            read_json_value(m_field.emplace(), *value);
        } catch (const std::exception& cause) {
            detail::rethrowReading(m_name, cause);
        }
    }

    void write_to(rapidjson::Value& object, allocator_t& allocator) const {
        if (!m_field) {
            return;
        }
        try {
            rapidjson::Value value;
            write_json_value(*m_field, value, allocator);
            detail::addMember(object, m_name, value, allocator);
        } catch (const std::exception& cause) {
            detail::rethrowWriting(m_name, cause);
        }
    }

private:
    std::string_view m_name;
    std::optional<T>& m_field;
};

template <class T>
mandatory_t<default_reader_writer_t, T> mandatory(std::string_view name, T& field) {
    return {default_reader_writer_t{}, name, field};
}

template <class ReaderWriter, class T>
mandatory_t<ReaderWriter, T> mandatory(ReaderWriter readerWriter, std::string_view name, T& field) {
    return {readerWriter, name, field};
}

template <class T>
optional_t<T> optional(std::string_view name, std::optional<T>& field) {
    return {name, field};
}

}  // namespace json_dto
