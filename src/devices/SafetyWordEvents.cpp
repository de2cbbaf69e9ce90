#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "devices/DevicesHandler.hpp"
#include "devices/WriteEvent.hpp"
#include "msg/ListParameter.hpp"
#include "msg/SafetyWord.hpp"
#include "server/CoreCall.hpp"

namespace qor::config_server {

using msg::config_server::Event;
using msg::config_server::SafetyWord;
using NMTCommand = qor::gxlcore::INMTService::NMTCommand;
using SafetyWordMapping = qor::gxlcore::ISafeMotionService::SafetyWordMapping;

namespace {

// The word each element of the list writes, every one checked before the first write.
std::vector<SafetyWordKey> wordKeysOf(const std::vector<SafetyWord>& words) {
    std::vector<SafetyWordKey> keys;
    for (const auto& word : words) {
        const auto category = categoryOf(word.category);
        if (!category || word.id >= wordCount(*category)) {
            throw std::runtime_error("Invalid Safety Word ID value");
        }
        // A word holds eight functions: more would be cut, so they are refused.
        if (word.items.size() > SAFETY_WORD_POSITIONS) {
            throw std::runtime_error(fmt::format("Invalid number of safety functions for safety word {} {}",
                                                 word.category, word.id));
        }
        keys.push_back({*category, word.id});
    }
    return keys;
}

}  // namespace

std::vector<std::uint32_t> DevicesHandler::readSafetyWord(const SafetyWordKey& word) {
    SafetyWordMapping mapping{};
    checkStatus(word.category == SafetyWordCategory::SCW
                    ? m_service.getSafetyControlWordMapping(SafetyControlWordId{word.id}, mapping)
                    : m_service.getSafetyStatusWordMapping(SafetyStatusWordId{word.id}, mapping));
    return {mapping.begin(), mapping.end()};
}

bool DevicesHandler::writeSafetyWord(const SafetyWordKey& word, const std::vector<std::uint32_t>& functions) {
    // Anyone may have changed the word since the service last saw it: only what the drive holds now
    // tells whether the write can be skipped.
    if (readSafetyWord(word) == functions) {
        return false;
    }
    // Every word starts from eight zeros, so no code of an earlier word reaches this one.
    SafetyWordMapping mapping{};
    std::copy_n(functions.begin(), std::min(functions.size(), mapping.size()), mapping.begin());
    checkStatus(word.category == SafetyWordCategory::SCW
                    ? m_service.setSafetyControlWordMapping(SafetyControlWordId{word.id}, mapping)
                    : m_service.setSafetyStatusWordMapping(SafetyStatusWordId{word.id}, mapping));
    return true;
}

void DevicesHandler::getSafetyWordsConfiguration(ws::WebSocket& socket, const Event& event) {
    msg::config_server::SafetyWordsConfiguration reply;
    for (const auto category : {SafetyWordCategory::SCW, SafetyWordCategory::SSW}) {
        for (std::uint32_t id = 0; id < wordCount(category); ++id) {
            auto functions = readSafetyWord({category, id});
            const auto count = static_cast<std::uint8_t>(functions.size());
            reply.safety_words.push_back(
                {id, std::string(categoryText(category)), count, std::move(functions)});
        }
    }
    sendReply(socket, event, reply);
}

void DevicesHandler::applySafetyWordsConfiguration(ws::WebSocket& socket, const Event& event) {
    selectNMTState(NMTCommand::ENTER_PRE_OPERATIONAL);
    const auto& list = listParameterText(event, "safety_words");
    runWrapped([&] {
        const auto words = msg::config_server::readListParameter<SafetyWord>(list);
        if (words.size() != SAFETY_CONTROL_WORDS + SAFETY_STATUS_WORDS) {
            throw std::runtime_error("Invalid number of safety words");
        }
        const auto keys = wordKeysOf(words);
        for (std::size_t position = 0; position < words.size(); ++position) {
            writeSafetyWord(keys[position], words[position].items);
        }
    });
    // Committed outside the wrapped region: its failure reaches the client as the bare status.
    checkStatus(m_service.commitConfiguration());
    storeAndReset();
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

}  // namespace qor::config_server
