#pragma once

#include <cstddef>
#include <string>

namespace json_dto::detail {

// The reader's vector scan of strings lets the control characters 0x1A to 0x1F through. Turned into
// 0x01, they are refused like every other control character, with the same error at the same offset;
// outside strings the reader refuses any control character alike.
void markControlCharacters(char* text, std::size_t size);

// The writer's text as it may be sent: a byte past ASCII that begins no well-formed UTF-8 character is
// taken as the Latin-1 character of the same code, as texts of older tools and drives are written, and a
// control character that the writer's vector scan left raw is escaped. Both only stand inside strings.
// Text that needs neither comes back unchanged.
std::string mendedText(std::string text);

}  // namespace json_dto::detail
