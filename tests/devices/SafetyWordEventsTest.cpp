#include "devices/DevicesHandler.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "devices/SentText.hpp"
#include "devices/WriteFailureCase.hpp"

namespace qor::config_server {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;
using Codes = std::vector<std::uint32_t>;
using ControlId = qor::gxlcore::ISafeMotionService::SafetyControlWordId;
using StatusId = qor::gxlcore::ISafeMotionService::SafetyStatusWordId;

struct Word {
    std::uint32_t id;
    std::string category;
    Codes items;
};

// The twenty words in the order of the get, control words 0 to 10 then status words 0 to 8, without
// safety functions.
std::vector<Word> twentyWords() {
    std::vector<Word> words;
    for (std::uint32_t id = 0; id <= 10; ++id) {
        words.push_back({id, "SCW", {}});
    }
    for (std::uint32_t id = 0; id <= 8; ++id) {
        words.push_back({id, "SSW", {}});
    }
    return words;
}

std::string listText(const std::vector<Word>& words) {
    json list = json::array();
    for (const auto& word : words) {
        list.push_back(
            {{"id", word.id}, {"category", word.category}, {"nb", word.items.size()}, {"items", word.items}});
    }
    return json{{"list", list}}.dump();
}

std::string controlWrite(std::uint32_t id, const std::string& codes) {
    return fmt::format("setSafetyControlWordMapping({}, [{}])", id, codes);
}

std::string statusWrite(std::uint32_t id, const std::string& codes) {
    return fmt::format("setSafetyStatusWordMapping({}, [{}])", id, codes);
}

const Strings kCommitStoreReset{"commitConfiguration()", "storeParameters(1)", "sleep(5000)",
                                "sendNMTCommand(129)"};

Strings join(Strings head, const Strings& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class SafetyWordEventsTest : public test::DevicesFixture {
protected:
    static msg::config_server::Event apply(const std::vector<Word>& words) {
        return event("devices.applySafetyWordsConfiguration",
                     test::Parameters{{"safety_words", listText(words)}});
    }
};

TEST_F(SafetyWordEventsTest, GetReadsTheTwentyWordsAndItsReplyAppliedUnchangedWritesNothing) {
    service.controlWordMappings[ControlId{0}] = {1, 2, 3, 4, 5, 6, 7, 8};
    service.controlWordMappings[ControlId{10}] = {4294967295u, 0, 0, 0, 0, 0, 0, 9};
    service.statusWordMappings[StatusId{8}] = {8, 7, 6, 5, 4, 3, 2, 1};
    const auto headerId = test::nextHeaderId();

    handle(event("devices.getSafetyWordsConfiguration", test::Parameters{{"ignored", "x"}}));

    Strings reads;
    for (int id = 0; id <= 10; ++id) {
        reads.push_back(fmt::format("getSafetyControlWordMapping({})", id));
    }
    for (int id = 0; id <= 8; ++id) {
        reads.push_back(fmt::format("getSafetyStatusWordMapping({})", id));
    }
    EXPECT_EQ(service.calls(), reads);
    const std::string zeros = R"("nb":8,"items":[0,0,0,0,0,0,0,0]})";
    std::string words = R"({"id":0,"category":"SCW","nb":8,"items":[1,2,3,4,5,6,7,8]})";
    for (int id = 1; id <= 9; ++id) {
        words += fmt::format(R"(,{{"id":{},"category":"SCW",)", id) + zeros;
    }
    words += R"(,{"id":10,"category":"SCW","nb":8,"items":[4294967295,0,0,0,0,0,0,9]})";
    for (int id = 0; id <= 7; ++id) {
        words += fmt::format(R"(,{{"id":{},"category":"SSW",)", id) + zeros;
    }
    words += R"(,{"id":8,"category":"SSW","nb":8,"items":[8,7,6,5,4,3,2,1]})";
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(test::maskedTimestamp(socket.sent[0]),
              test::headerText(headerId, "devices.getSafetyWordsConfiguration") +
                  R"(,"safety_words":{"list":[)" + words + "]}}");

    // The reads refreshed the caches: the same words again are not written, yet still committed.
    const std::string list = json::parse(socket.sent[0])["safety_words"].dump();
    handle(event("devices.applySafetyWordsConfiguration", test::Parameters{{"safety_words", list}}));
    EXPECT_EQ(service.calls(), join(join(reads, {"sendNMTCommand(128)"}), kCommitStoreReset));
    ASSERT_EQ(socket.sent.size(), 2u);
    EXPECT_EQ(test::maskedTimestamp(socket.sent[1]),
              test::successFeedback(headerId + 1, "devices.applySafetyWordsConfiguration"));
}

TEST_F(SafetyWordEventsTest, RestoreAndImportForgetTheKnownWords) {
    const auto dcf = DevicesHandler::encodeBufferToBase64({'[', ']'});
    const std::optional<test::Parameters> changes[] = {std::nullopt, test::Parameters{{"dcf_file", dcf}}};
    const char* events[] = {"devices.restoreConfiguration", "devices.importConfiguration"};
    auto words = twentyWords();
    words[0].items = {1, 2, 3, 4, 5, 6, 7, 8};
    words[19].items = {9};
    for (int i = 0; i < 2; ++i) {
        handle(apply(words));
        handle(event(events[i], changes[i]));
        service.clearCalls();

        // The drive may no longer hold what was last written: the same words are written again.
        handle(apply(words));
        EXPECT_EQ(service.calls(), join({"sendNMTCommand(128)", controlWrite(0, "1, 2, 3, 4, 5, 6, 7, 8"),
                                         statusWrite(8, "9, 0, 0, 0, 0, 0, 0, 0")},
                                        kCommitStoreReset))
            << events[i];
    }
}

TEST_F(SafetyWordEventsTest, AFailedReadSendsNothingAndKeepsTheWordsReadBeforeIt) {
    service.controlWordMappings[ControlId{0}] = {1, 2, 3, 4, 5, 6, 7, 8};
    service.failOn("getSafetyControlWordMapping", 7, 3);
    const auto headerId = test::nextHeaderId();

    EXPECT_EQ(failureOf(event("devices.getSafetyWordsConfiguration")), "Internal error : 7");
    EXPECT_EQ(service.calls(), (Strings{"getSafetyControlWordMapping(0)", "getSafetyControlWordMapping(1)",
                                        "getSafetyControlWordMapping(2)"}));
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_EQ(test::nextHeaderId(), headerId);

    // Words 0 and 1 were read; word 2 was not, so its entry is still empty.
    auto words = twentyWords();
    words[0].items = {1, 2, 3, 4, 5, 6, 7, 8};
    words[1].items = Codes(8, 0);
    words[2].items = Codes(8, 0);
    handle(apply(words));
    EXPECT_EQ(test::callsFrom(service, 3),
              join({"sendNMTCommand(128)", controlWrite(2, "0, 0, 0, 0, 0, 0, 0, 0")}, kCommitStoreReset));
}

TEST_F(SafetyWordEventsTest, BeforeAnyReadEveryWordWithFunctionsIsWrittenEachFromEightZeros) {
    auto words = twentyWords();
    words[0].items = {1, 2, 3, 4, 5, 6, 7, 8};
    words[1].items = {9, 10};  // positions 2 to 7 are 0, not what word 0 left
    words[2].items = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    words[4].items = {};  // an empty list equals the empty entry: skipped
    for (std::size_t i = 5; i < words.size(); ++i) {
        words[i].items = {static_cast<std::uint32_t>(100 + i)};
    }
    json request = json::parse(listText(words));
    request["list"][3]["nb"] = 0;
    request["list"][3]["items"] = {11, 12, 13, 14, 15, 16, 17, 18};

    handle(
        event("devices.applySafetyWordsConfiguration", test::Parameters{{"safety_words", request.dump()}}));

    Strings expected{"sendNMTCommand(128)", controlWrite(0, "1, 2, 3, 4, 5, 6, 7, 8"),
                     controlWrite(1, "9, 10, 0, 0, 0, 0, 0, 0"), controlWrite(2, "1, 2, 3, 4, 5, 6, 7, 8"),
                     controlWrite(3, "11, 12, 13, 14, 15, 16, 17, 18")};
    for (std::uint32_t i = 5; i < words.size(); ++i) {
        const auto codes = fmt::format("{}, 0, 0, 0, 0, 0, 0, 0", 100 + i);
        expected.push_back(i <= 10 ? controlWrite(i, codes) : statusWrite(i - 11, codes));
    }
    EXPECT_EQ(service.calls(), join(expected, kCommitStoreReset));

    // The cache keeps all ten functions of word 2: sent again, no word is written.
    const auto before = service.calls().size();
    handle(
        event("devices.applySafetyWordsConfiguration", test::Parameters{{"safety_words", request.dump()}}));
    EXPECT_EQ(test::callsFrom(service, before), join({"sendNMTCommand(128)"}, kCommitStoreReset));
}

TEST_F(SafetyWordEventsTest, ARepeatedWordIsComparedWithWhatItsEarlierOccurrenceLeft) {
    auto words = twentyWords();
    words[1] = {0, "SCW", {1}};
    words[2] = {0, "SCW", {1}};
    words[3] = {0, "SCW", {2}};
    words[0].items = {1};  // the first occurrence

    handle(apply(words));

    EXPECT_EQ(service.calls(), join({"sendNMTCommand(128)", controlWrite(0, "1, 0, 0, 0, 0, 0, 0, 0"),
                                     controlWrite(0, "2, 0, 0, 0, 0, 0, 0, 0")},
                                    kCommitStoreReset));
}

TEST_F(SafetyWordEventsTest, IdsOutsideTheirCategoryAreRefusedBeforeAnyWriteAndAddNoWord) {
    for (const Word& outside : {Word{11, "SCW", {5}}, Word{9, "SSW", {5}}}) {
        auto words = twentyWords();
        words[0].items = {1};
        words.back() = outside;
        EXPECT_EQ(failureOf(apply(words)), "Parsing error: Invalid Safety Word ID value");
    }
    EXPECT_EQ(service.calls(), (Strings{"sendNMTCommand(128)", "sendNMTCommand(128)"}));

    // Still twenty words per request, and nothing of the refused ones was kept.
    auto words = twentyWords();
    words[0].items = {1};
    handle(apply(words));
    EXPECT_EQ(service.calls().at(3), controlWrite(0, "1, 0, 0, 0, 0, 0, 0, 0"));
}

// Words 0 and 1 changed, the rest empty and so unchanged.
std::vector<Word> twoChangedWords() {
    auto words = twentyWords();
    words[0].items = {1};
    words[1].items = {2};
    return words;
}

test::Parameters withList(const std::vector<Word>& words) {
    return {{"safety_words", listText(words)}};
}

const std::string kWrite0 = controlWrite(0, "1, 0, 0, 0, 0, 0, 0, 0");
const std::string kWrite1 = controlWrite(1, "2, 0, 0, 0, 0, 0, 0, 0");

std::vector<test::WriteFailureCase> failureCases() {
    auto nineteen = twoChangedWords();
    nineteen.pop_back();
    auto twentyOne = twoChangedWords();
    twentyOne.push_back({0, "SSW", {}});
    auto lowerCase = twoChangedWords();
    lowerCase[1].category = "scw";
    auto rows = test::listParameterRows("safety_words", "safety_word", listText(twoChangedWords()));
    rows.insert(
        rows.end(),
        {
            {"UnreadableList",
             test::Parameters{{"safety_words", "[]"}},
             {},
             R"(Parsing error: error reading field "list": unable to extract field "list": parent json type must be object)",
             {"sendNMTCommand(128)"}},
            {"NineteenWords",
             withList(nineteen),
             {},
             "Parsing error: Invalid number of safety words",
             {"sendNMTCommand(128)"}},
            {"TwentyOneWords",
             withList(twentyOne),
             {},
             "Parsing error: Invalid number of safety words",
             {"sendNMTCommand(128)"}},
            {"CategoryInLowerCase",
             withList(lowerCase),
             {},
             "Parsing error: Invalid Safety Word ID value",
             {"sendNMTCommand(128)", kWrite0}},
            {"WordWriteFails",
             withList(twoChangedWords()),
             [](test::FakeService& s) { s.failOn("setSafetyControlWordMapping", -4, 2); },
             "Communication error: Internal error : -4",
             {"sendNMTCommand(128)", kWrite0, kWrite1}},
            {"CommitFails",
             withList(twoChangedWords()),
             [](test::FakeService& s) { s.failOn("commitConfiguration", 6); },
             "Internal error : 6",
             {"sendNMTCommand(128)", kWrite0, kWrite1, "commitConfiguration()"}},
            {"StoreFails",
             withList(twoChangedWords()),
             [](test::FakeService& s) { s.failOn("storeParameters", 5); },
             "Internal error : 5",
             {"sendNMTCommand(128)", kWrite0, kWrite1, "commitConfiguration()", "storeParameters(1)"}},
        });
    return rows;
}

class SafetyWordApplyFailureTest : public test::WriteFailureTest {};

TEST_P(SafetyWordApplyFailureTest, FailsWithItsTextLeavingWrittenWhatCameBefore) {
    expectFailure("devices.applySafetyWordsConfiguration");
}

INSTANTIATE_TEST_SUITE_P(Rows, SafetyWordApplyFailureTest, ::testing::ValuesIn(failureCases()),
                         test::caseName);

}  // namespace
}  // namespace qor::config_server
