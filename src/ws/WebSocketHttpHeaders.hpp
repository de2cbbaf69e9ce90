#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace ws {

// HTTP field names are case-insensitive, so the map orders and finds them that way.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    }
};

using WebSocketHttpHeaders = std::map<std::string, std::string, CaseInsensitiveLess>;

}  // namespace ws
