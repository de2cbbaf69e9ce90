/*
 * JSON record types for the safety words configuration message. Each SafetyWord maps four members,
 * and SafetyWordsConfiguration writes the message header members followed by the list of words.
 * Both directions go through the same json_io template.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/Members.hpp"
#include "msg/ListObject.hpp"
#include "msg/MessageHeader.hpp"

namespace qor::msg::config_server {

// A safety control word ("SCW") or safety status word ("SSW") with its safety-function codes.
struct SafetyWord {
    std::uint32_t id = 0;
    std::string category;
    std::uint8_t nb = 0;
    std::vector<std::uint32_t> items;

    template <class Io>
    void json_io(Io& io) {
        // All four members are mandatory, so reading a word that lacks any of them fails; the io &
        // chain applies each member in turn.
        io& json_dto::mandatory("id", id) & json_dto::mandatory("category", category) &
            json_dto::mandatory("nb", nb) & json_dto::mandatory("items", items);
    }
};

struct SafetyWordsConfiguration : MessageHeader {
    std::vector<SafetyWord> safety_words;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        io& json_dto::mandatory(InListObject{}, "safety_words", safety_words);
    }
};

}  // namespace qor::msg::config_server
