#pragma once

#include <string>
#include <vector>

#include "json/Document.hpp"
#include "msg/ListObject.hpp"

namespace qor::msg::config_server {

// Reads the {"list": [...]} text of an apply event's parameter. A failure keeps nothing of the list.
template <class T>
std::vector<T> readListParameter(const std::string& text) {
    std::vector<T> list;
    ListObject<std::vector<T>> object{list};
    json_dto::from_json(text, object);
    return list;
}

}  // namespace qor::msg::config_server
