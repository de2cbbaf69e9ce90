#include "json/Document.hpp"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "json/Exception.hpp"

namespace json_dto::detail {
namespace {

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

}  // namespace

void parseDocument(const std::string& text, rapidjson::Document& into) {
    rapidjson::MemoryStream bytes(text.data(), text.size());
    // Skips a byte-order mark byte by byte, so a partial mark is skipped too; offsets still count
    // from the first byte of the text.
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
    into.ParseStream<rapidjson::kParseDefaultFlags, rapidjson::UTF8<>>(input);
    if (into.HasParseError()) {
        throw ex_t(std::string("JSON parse error: '") +
                   rapidjson::GetParseError_En(reportedError(text, into)) +
                   "' (offset: " + std::to_string(into.GetErrorOffset()) + ")");
    }
}

std::string writeDocument(const rapidjson::Document& document) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    if (!document.Accept(writer)) {
        throw ex_t("to_json: output_doc.Accept(writer) returns false");
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace json_dto::detail
