#pragma once

#include <vector>

#include <rapidjson/document.h>

#include "json/Members.hpp"
#include "json/RecordIo.hpp"
#include "json/Values.hpp"

namespace qor::msg::config_server {

// Element lists travel inside an object of one member: {"list": [...]}. The record refers to the
// list (const when it is written), so the list itself stays in the record that holds it.
template <class List>
struct ListObject {
    List& list;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("list", list);
    }
};

// Reader-writer of a member that holds its elements directly and travels as a ListObject.
struct InListObject {
    template <class T>
    void read(std::vector<T>& into, const rapidjson::Value& value) const {
        ListObject<std::vector<T>> object{into};
        json_dto::read_json_value(object, value);
    }

    template <class T>
    void write(const std::vector<T>& from, rapidjson::Value& out, json_dto::allocator_t& allocator) const {
        ListObject<const std::vector<T>> object{from};
        json_dto::write_json_value(object, out, allocator);
    }
};

}  // namespace qor::msg::config_server
