/*
 * Translates between a safety word's category text, its id, its name and the SRDO address pair
 * that carries it, using fixed tables indexed by id. Control and status words share one name
 * table, so status word 3 is named "CAN_4" like control word 3. Status ids that have no address
 * pair also have no name, so they cannot be found by pair or by name. Lookups by address pair try
 * control words before status words.
 */
#include "devices/SafetyWordTable.hpp"

namespace qor::config_server {

const std::array<std::string_view, SAFETY_CONTROL_WORDS> safetyWordNames = {
    "CAN_1", "CAN_2", "CAN_3",    "CAN_4",           "CAN_5",           "CAN_6",
    "CAN_7", "CAN_8", "SAFEIN_1", "PERMANENT_CAN_1", "PERMANENT_CAN_2",
};

const std::array<AddressPair, SAFETY_CONTROL_WORDS> scwAddressPairs = {{
    {0x66200108, 0x66220108},
    {0x66200208, 0x66220208},
    {0x66200308, 0x66220308},
    {0x66200408, 0x66220408},
    {0x66200508, 0x66220508},
    {0x66200608, 0x66220608},
    {0x66200708, 0x66220708},
    {0x66200808, 0x66220808},
    {0x26200208, 0x26220208},
    {0x26240008, 0x26240008},
    {0x26250008, 0x26250008},
}};

const std::array<AddressPair, SAFETY_STATUS_WORDS - 1> sswAddressPairs = {{
    {0x66210108, 0x66230108},
    {0x66210208, 0x66230208},
    {0x66210308, 0x66230308},
    {0x66210408, 0x66230408},
    {0x66210508, 0x66230508},
    {0x66210608, 0x66230608},
    {0x66210708, 0x66230708},
    {0x66210808, 0x66230808},
}};

namespace {

// Linear search that returns the position of the first pair whose two addresses both match; that
// position is the word id. For example, the third SCW row matches (0x66200308, 0x66220308) and
// gives id 2.
template <std::size_t N>
std::optional<std::uint32_t> idOfPair(const std::array<AddressPair, N>& pairs,
                                      qor::gxlcore::ObjectAddress first, qor::gxlcore::ObjectAddress second) {
    for (std::uint32_t id = 0; id < N; ++id) {
        if (pairs[id].first == first && pairs[id].second == second) {
            return id;
        }
    }
    return std::nullopt;
}

// Only the words that travel in an SRDO have a name.
std::uint32_t namedWords(SafetyWordCategory category) {
    // This is 11 for SCW and 8 for SSW, so the lookups below never index past safetyWordNames,
    // which has 11 entries.
    return category == SafetyWordCategory::SCW ? scwAddressPairs.size() : sswAddressPairs.size();
}

}  // namespace

std::string_view categoryText(SafetyWordCategory category) {
    return category == SafetyWordCategory::SCW ? "SCW" : "SSW";
}

std::optional<SafetyWordCategory> categoryOf(const std::string& text) {
    if (text == "SCW") {
        return SafetyWordCategory::SCW;
    }
    if (text == "SSW") {
        return SafetyWordCategory::SSW;
    }
    return std::nullopt;
}

std::uint32_t wordCount(SafetyWordCategory category) {
    return category == SafetyWordCategory::SCW ? SAFETY_CONTROL_WORDS : SAFETY_STATUS_WORDS;
}

std::optional<SafetyWordKey> wordOfAddressPair(qor::gxlcore::ObjectAddress first,
                                               qor::gxlcore::ObjectAddress second) {
    if (const auto id = idOfPair(scwAddressPairs, first, second)) {
        return SafetyWordKey{SafetyWordCategory::SCW, *id};
    }
    if (const auto id = idOfPair(sswAddressPairs, first, second)) {
        return SafetyWordKey{SafetyWordCategory::SSW, *id};
    }
    return std::nullopt;
}

std::string_view safetyWordName(const SafetyWordKey& word) {
    // An id at or past the named count gives an empty view: status word 8, or any id beyond the
    // category's range.
    return word.id < namedWords(word.category) ? safetyWordNames[word.id] : std::string_view{};
}

std::optional<SafetyWordKey> wordOfName(const std::string& category, const std::string& name) {
    const auto found = categoryOf(category);
    if (!found) {
        return std::nullopt;
    }
    // Only named ids are searched, so "SSW" with "SAFEIN_1" or "PERMANENT_CAN_1" (ids 8 to 10)
    // finds nothing, although "SCW" with the same names does.
    for (std::uint32_t id = 0; id < namedWords(*found); ++id) {
        if (safetyWordNames[id] == name) {
            return SafetyWordKey{*found, id};
        }
    }
    return std::nullopt;
}

}  // namespace qor::config_server
