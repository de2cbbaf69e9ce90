#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "qor/gxlcore/ISafeMotionService.hpp"
#include "qor/gxlcore/ObjectAddress.hpp"

namespace qor::config_server {

// Safety control words ("SCW") switch the drive's safety functions; safety status words ("SSW") report
// them.
enum class SafetyWordCategory { SCW, SSW };

// One safety word: its category and its id within the category.
struct SafetyWordKey {
    SafetyWordCategory category;
    std::uint32_t id;

    bool operator==(const SafetyWordKey&) const = default;
};

// A word travels in an SRDO as two consecutive mapping entries, first then second.
struct AddressPair {
    qor::gxlcore::ObjectAddress first;
    qor::gxlcore::ObjectAddress second;
};

inline constexpr std::uint32_t SAFETY_CONTROL_WORDS = 11;
inline constexpr std::uint32_t SAFETY_STATUS_WORDS = 9;
// A word maps at most this many safety functions: the positions of the core's word mapping.
inline constexpr std::size_t SAFETY_WORD_POSITIONS =
    std::tuple_size_v<qor::gxlcore::ISafeMotionService::SafetyWordMapping>;

// Names by id; a status word has the name of the control word with the same id, and status word 8
// has none.
extern const std::array<std::string_view, SAFETY_CONTROL_WORDS> safetyWordNames;
// SRDO address pairs by id. Status word 8 has no pair: it never travels in an SRDO.
extern const std::array<AddressPair, SAFETY_CONTROL_WORDS> scwAddressPairs;
extern const std::array<AddressPair, SAFETY_STATUS_WORDS - 1> sswAddressPairs;

std::string_view categoryText(SafetyWordCategory category);
// The category of an exact, case-sensitive text.
std::optional<SafetyWordCategory> categoryOf(const std::string& text);
// The number of words of the category: ids run from 0 to this minus 1.
std::uint32_t wordCount(SafetyWordCategory category);

// The word that an SRDO address pair carries, control words first; exact on all 32 bits.
std::optional<SafetyWordKey> wordOfAddressPair(qor::gxlcore::ObjectAddress first,
                                               qor::gxlcore::ObjectAddress second);
// The name of a word that travels in an SRDO.
std::string_view safetyWordName(const SafetyWordKey& word);
// The word that a category text and a name select, both exact and case-sensitive.
std::optional<SafetyWordKey> wordOfName(const std::string& category, const std::string& name);

}  // namespace qor::config_server
