#pragma once

#include <string>

namespace json_dto::detail {

// The text as UTF-8: every byte that does not begin a well-formed UTF-8 character is taken as the
// Latin-1 character of the same code, as texts of older tools and drives are written. Well-formed text
// comes back unchanged.
std::string asUtf8(std::string text);

}  // namespace json_dto::detail
