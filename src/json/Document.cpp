#include "json/Document.hpp"

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

#include "json/Exception.hpp"
#include "json/TextMending.hpp"

namespace json_dto::detail {
namespace {

// The mark is skipped byte by byte, so a partial mark is skipped too; offsets still count from the
// first byte of the text.
void skipByteOrderMark(rapidjson::InsituStringStream& input) {
    for (const unsigned char markByte : {0xEF, 0xBB, 0xBF}) {
        if (static_cast<unsigned char>(input.Peek()) == markByte) {
            input.Take();
        }
    }
}

// This reader reports an unescaped control character in a string as an invalid escape, at the
// character itself; the service's texts name it an invalid encoding, as later readers do. A real
// invalid escape is reported at its backslash.
rapidjson::ParseErrorCode reportedError(const std::string& text, const rapidjson::Document& document) {
    const rapidjson::ParseErrorCode code = document.GetParseError();
    if (code == rapidjson::kParseErrorStringEscapeInvalid && text[document.GetErrorOffset()] != '\\') {
        return rapidjson::kParseErrorStringInvalidEncoding;
    }
    return code;
}

std::optional<unsigned> hexUnit(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    unsigned unit = 0;
    for (const char digit : text.substr(at, 4)) {
        unit <<= 4;
        if (digit >= '0' && digit <= '9') {
            unit |= static_cast<unsigned>(digit - '0');
        } else if (digit >= 'a' && digit <= 'f') {
            unit |= static_cast<unsigned>(digit - 'a' + 10);
        } else if (digit >= 'A' && digit <= 'F') {
            unit |= static_cast<unsigned>(digit - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return unit;
}

bool isLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Most texts hold no escape of a low surrogate at all, so a quick look spares the full scan.
bool mayHoldLowSurrogateEscape(std::string_view text) {
    for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] == 'u') {
            const auto unit = hexUnit(text, at + 2);
            if (unit && isLowSurrogate(*unit)) {
                return true;
            }
        }
    }
    return false;
}

// The offset of the first \u escape of a low surrogate that no high one precedes. The text must be
// well-formed JSON as far as it goes, so its strings are told apart from the rest by their quotes; a
// high surrogate escape is always followed by its low half there, since the reader checks the pair.
std::optional<std::size_t> loneLowSurrogateEscape(std::string_view text) {
    if (!mayHoldLowSurrogateEscape(text)) {
        return std::nullopt;
    }
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (!inString || c == '"') {
            inString = c == '"' && !inString;
            continue;
        }
        if (c != '\\' || at + 1 == text.size()) {
            continue;
        }
        if (text[at + 1] != 'u') {
            ++at;
            continue;
        }
        const auto unit = hexUnit(text, at + 2);
        if (!unit) {
            return std::nullopt;
        }
        if (isLowSurrogate(*unit)) {
            return at;
        }
        const bool highSurrogate = *unit >= 0xD800 && *unit <= 0xDBFF;
        at += highSurrogate ? 11 : 5;
    }
    return std::nullopt;
}

[[noreturn]] void throwParseError(rapidjson::ParseErrorCode code, std::size_t offset) {
    throw ex_t(std::string("JSON parse error: '") + rapidjson::GetParseError_En(code) +
               "' (offset: " + std::to_string(offset) + ")");
}

}  // namespace

ParsedText::ParsedText(const std::string& text) {
    // The vector paths of the reader load whole aligned blocks, which may reach up to 15 bytes past the
    // terminating NUL; the copy has room for them.
    constexpr std::size_t kPadding = 16;
    m_text = std::make_unique_for_overwrite<char[]>(text.size() + kPadding);
    std::memcpy(m_text.get(), text.data(), text.size());
    std::memset(m_text.get() + text.size(), 0, kPadding);
    markControlCharacters(m_text.get(), text.size());
    // The reader stops at the first NUL byte, as at the end of the text; iterative parsing keeps its
    // nesting on the heap, so no depth of brackets can exhaust the thread's stack.
    rapidjson::InsituStringStream input(m_text.get());
    skipByteOrderMark(input);
    m_document.ParseStream<rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag, rapidjson::UTF8<>>(
        input);
    const std::size_t untilNul = std::char_traits<char>::length(text.c_str());
    const std::string_view read(text.c_str(),
                                m_document.HasParseError() ? m_document.GetErrorOffset() : untilNul);
    // This reader decodes a lone low surrogate into bytes that are no UTF-8; later readers refuse it
    // at its escape, before any error that follows it.
    if (const auto escape = loneLowSurrogateEscape(read)) {
        throwParseError(rapidjson::kParseErrorStringUnicodeSurrogateInvalid, *escape);
    }
    if (m_document.HasParseError()) {
        throwParseError(reportedError(text, m_document), m_document.GetErrorOffset());
    }
    // No JSON text holds a NUL byte: whatever follows one would go unread.
    if (untilNul != text.size()) {
        throwParseError(rapidjson::kParseErrorDocumentRootNotSingular, untilNul);
    }
}

std::string writeDocument(const rapidjson::Document& document) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    if (!document.Accept(writer)) {
        throw ex_t("to_json: output_doc.Accept(writer) returns false");
    }
    return mendedText(std::string(buffer.GetString(), buffer.GetSize()));
}

}  // namespace json_dto::detail
