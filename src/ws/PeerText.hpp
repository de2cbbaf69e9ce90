#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ws {

// A text that the peer chose, fit for one console line: in double quotes, with the quote, the
// backslash and every byte that is not printable ASCII escaped (\" \\ \xHH), and cut after `limit`
// bytes, which "..." after the closing quote tells.
std::string quotedPeerText(std::string_view text, std::size_t limit);

}  // namespace ws
