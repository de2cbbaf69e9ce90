/*
 * Tests the safety-word events against a fake core. The get reads control words 0 to 10, then
 * status words 0 to 8, and replies with a list of twenty words of eight codes each. The apply
 * sends NMT 128, then reads each listed word just before comparing it. It writes only where the
 * drive differs, then commits, stores, waits 5000 and sends NMT 129. appliedCalls builds that
 * expected call order, and the parameterised suite at the end drives refusals and core failures
 * through WriteFailureCase rows.
 */
#include "devices/DevicesHandler.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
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

// One list entry: category "SCW" or "SSW", an id within that category, and its codes.
struct Word {
    std::uint32_t id;
    std::string category;
    Codes items;
};

// The twenty words in the order of the get, control words 0 to 10 then status words 0 to 8, as the
// get shows them on a drive that holds no safety function.
std::vector<Word> twentyWords() {
    // The all-zero words a drive with no safety function shows, in the get's order.
    std::vector<Word> words;
    for (std::uint32_t id = 0; id <= 10; ++id) {
        words.push_back({id, "SCW", Codes(8, 0)});
    }
    for (std::uint32_t id = 0; id <= 8; ++id) {
        words.push_back({id, "SSW", Codes(8, 0)});
    }
    return words;
}

std::string listText(const std::vector<Word>& words) {
    // nb is always set to items.size(); tests that need the two to disagree edit the parsed JSON
    // instead.
    json list = json::array();
    for (const auto& word : words) {
        list.push_back(
            {{"id", word.id}, {"category", word.category}, {"nb", word.items.size()}, {"items", word.items}});
    }
    return json{{"list", list}}.dump();
}

std::string controlWrite(std::uint32_t id, const std::string& codes) {
    // Matches the text the fake core records, with the codes joined by ", ".
    return fmt::format("setSafetyControlWordMapping({}, [{}])", id, codes);
}

std::string statusWrite(std::uint32_t id, const std::string& codes) {
    return fmt::format("setSafetyStatusWordMapping({}, [{}])", id, codes);
}

// The calls that end every successful apply after its last word.
const Strings kCommitStoreReset{"commitConfiguration()", "storeParameters(1)", "sleep(5000)",
                                "sendNMTCommand(129)"};

Strings join(Strings head, const Strings& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The read of the word at a position of the get's order.
std::string wordRead(std::size_t position) {
    // Positions 0-10 are control words 0-10 and 11-19 are status words 0-8, so position 19 reads
    // getSafetyStatusWordMapping(8).
    return position <= 10 ? fmt::format("getSafetyControlWordMapping({})", position)
                          : fmt::format("getSafetyStatusWordMapping({})", position - 11);
}

// A successful apply of twenty words in the get's order: each word read just before it is compared,
// then written where it differs.
Strings appliedCalls(std::map<std::size_t, std::string> writes = {}) {
    // writes maps a position to the write call that follows that position's read; the map is taken
    // by value, so writes[position] changes only the copy.
    Strings calls{"sendNMTCommand(128)"};
    for (std::size_t position = 0; position < 20; ++position) {
        calls.push_back(wordRead(position));
        if (writes.contains(position)) {
            calls.push_back(writes[position]);
        }
    }
    return join(calls, kCommitStoreReset);
}

class SafetyWordEventsTest : public test::DevicesFixture {
protected:
    static msg::config_server::Event apply(const std::vector<Word>& words) {
        // The whole list travels as one parameter of JSON text.
        return event("devices.applySafetyWordsConfiguration",
                     test::Parameters{{"safety_words", listText(words)}});
    }
};

TEST_F(SafetyWordEventsTest, GetReadsTheTwentyWordsAndItsReplyAppliedUnchangedWritesNothing) {
    service.controlWordMappings[ControlId{0}] = {1, 2, 3, 4, 5, 6, 7, 8};
    // 4294967295 checks that a full 32-bit code survives the read and the reply.
    service.controlWordMappings[ControlId{10}] = {4294967295u, 0, 0, 0, 0, 0, 0, 9};
    service.statusWordMappings[StatusId{8}] = {8, 7, 6, 5, 4, 3, 2, 1};
    const auto headerId = test::nextHeaderId();

    // An unknown parameter does not change what the get reads or sends.
    handle(event("devices.getSafetyWordsConfiguration", test::Parameters{{"ignored", "x"}}));

    Strings reads;
    for (std::size_t position = 0; position < 20; ++position) {
        reads.push_back(wordRead(position));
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

    // Each word is read again just before it is compared: none differs, none is written, yet all is
    // committed.
    const std::string list = json::parse(socket.sent[0])["safety_words"].dump();
    handle(event("devices.applySafetyWordsConfiguration", test::Parameters{{"safety_words", list}}));
    // callsFrom skips the get's twenty reads.
    EXPECT_EQ(test::callsFrom(service, reads.size()), appliedCalls());
    ASSERT_EQ(socket.sent.size(), 2u);
    // The get used one header id, so the apply's reply carries the next one.
    EXPECT_EQ(test::maskedTimestamp(socket.sent[1]),
              test::successFeedback(headerId + 1, "devices.applySafetyWordsConfiguration"));
}

TEST_F(SafetyWordEventsTest, AWordChangedOnTheDriveSinceTheGetIsPutBackByTheUnchangedReply) {
    service.controlWordMappings[ControlId{0}] = {1, 2, 3, 4, 5, 6, 7, 8};
    handle(event("devices.getSafetyWordsConfiguration"));
    const std::string list = json::parse(socket.sent.at(0))["safety_words"].dump();

    // Whoever changed them in between: an object write, a restore, an import.
    service.controlWordMappings[ControlId{0}][0] = 5;
    service.statusWordMappings[StatusId{8}] = {9, 0, 0, 0, 0, 0, 0, 0};
    service.clearCalls();
    handle(event("devices.applySafetyWordsConfiguration", test::Parameters{{"safety_words", list}}));

    // The apply compares with a fresh read, not with what the get saw, so both words changed on
    // the drive are written back. Position 19 is status word 8.
    EXPECT_EQ(service.calls(), appliedCalls({{0, controlWrite(0, "1, 2, 3, 4, 5, 6, 7, 8")},
                                             {19, statusWrite(8, "0, 0, 0, 0, 0, 0, 0, 0")}}));
}

TEST_F(SafetyWordEventsTest, AFailedReadSendsNothingAndTheNextApplyReadsEveryWordAgain) {
    service.controlWordMappings[ControlId{0}] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The third control-word read returns 7.
    service.failOn("getSafetyControlWordMapping", 7, 3);
    const auto headerId = test::nextHeaderId();

    EXPECT_EQ(failureOf(event("devices.getSafetyWordsConfiguration")), "Internal error : 7");
    EXPECT_EQ(service.calls(), (Strings{"getSafetyControlWordMapping(0)", "getSafetyControlWordMapping(1)",
                                        "getSafetyControlWordMapping(2)"}));
    EXPECT_TRUE(socket.sent.empty());
    // A failed get consumes no header id.
    EXPECT_EQ(test::nextHeaderId(), headerId);

    // Word 2 was never read, yet it is compared with what the drive holds like every other word.
    auto words = twentyWords();
    words[0].items = {1, 2, 3, 4, 5, 6, 7, 8};
    handle(apply(words));
    // callsFrom(service, 3) skips the failed get's three reads. Word 0 matches the drive, so the
    // apply writes nothing.
    EXPECT_EQ(test::callsFrom(service, 3), appliedCalls());
}

// A word is written unless the drive holds exactly its codes. A shorter list is padded with zeros
// to eight when written.
TEST_F(SafetyWordEventsTest, AWordIsWrittenFromEightZerosUnlessTheDriveHoldsExactlyItsFunctions) {
    service.controlWordMappings[ControlId{0}] = {1, 2, 3, 4, 5, 6, 7, 8};
    service.controlWordMappings[ControlId{1}] = {9, 10, 0, 0, 0, 0, 0, 0};
    auto words = twentyWords();
    words[0].items = {1, 2, 3, 4, 5, 6, 7, 8};  // what the drive holds: skipped
    words[1].items = {9, 10};                   // fewer codes than the drive's eight
    words[4].items = {};  // not the drive's eight zeros; sent as zeros, not as what word 3 left
    json request = json::parse(listText(words));
    // Word 3 says nb 0 but lists eight codes; its codes are what get written.
    request["list"][3]["nb"] = 0;
    request["list"][3]["items"] = {11, 12, 13, 14, 15, 16, 17, 18};
    const auto applied =
        event("devices.applySafetyWordsConfiguration", test::Parameters{{"safety_words", request.dump()}});

    handle(applied);

    EXPECT_EQ(service.calls(), appliedCalls({{1, controlWrite(1, "9, 10, 0, 0, 0, 0, 0, 0")},
                                             {3, controlWrite(3, "11, 12, 13, 14, 15, 16, 17, 18")},
                                             {4, controlWrite(4, "0, 0, 0, 0, 0, 0, 0, 0")}}));

    // Sent again, every list that is not eight codes differs from what the drive now holds.
    const auto before = service.calls().size();
    handle(applied);
    // Word 3 now matches the drive and is skipped. Words 1 and 4, with fewer than eight codes, are
    // written again.
    EXPECT_EQ(test::callsFrom(service, before),
              appliedCalls({{1, controlWrite(1, "9, 10, 0, 0, 0, 0, 0, 0")},
                            {4, controlWrite(4, "0, 0, 0, 0, 0, 0, 0, 0")}}));
}

TEST_F(SafetyWordEventsTest, ARepeatedWordIsComparedWithWhatItsEarlierOccurrenceWrote) {
    const Codes first{1, 2, 3, 4, 5, 6, 7, 8};
    const Codes second{8, 7, 6, 5, 4, 3, 2, 1};
    auto words = twentyWords();
    words[0].items = first;
    // Positions 1 and 2 both repeat control word 0. Each is read again before comparing, so
    // position 1 matches what position 0 wrote and is skipped, while position 2 differs and is
    // written.
    words[1] = {0, "SCW", first};
    words[2] = {0, "SCW", second};

    handle(apply(words));

    Strings expected{"sendNMTCommand(128)", wordRead(0), controlWrite(0, "1, 2, 3, 4, 5, 6, 7, 8"),
                     wordRead(0),           wordRead(0), controlWrite(0, "8, 7, 6, 5, 4, 3, 2, 1")};
    for (std::size_t position = 3; position < 20; ++position) {
        expected.push_back(wordRead(position));
    }
    EXPECT_EQ(service.calls(), join(expected, kCommitStoreReset));
}

TEST_F(SafetyWordEventsTest, IdsOutsideTheirCategoryAreRefusedBeforeAnyWriteAndAddNoWord) {
    // The out-of-range word replaces the last of the twenty, keeping the count valid, so only the
    // id causes the refusal.
    for (const Word& outside : {Word{11, "SCW", {5}}, Word{9, "SSW", {5}}}) {
        auto words = twentyWords();
        words[0].items = {1};
        words.back() = outside;
        EXPECT_EQ(failureOf(apply(words)), "Parsing error: Invalid Safety Word ID value");
    }
    // Each refusal comes after NMT 128 and before any word is read.
    EXPECT_EQ(service.calls(), (Strings{"sendNMTCommand(128)", "sendNMTCommand(128)"}));

    // Still twenty words per request, and nothing of the refused ones was kept.
    auto words = twentyWords();
    words[0].items = {1};
    handle(apply(words));
    // Index 4 is the write of word 0, after the two refused NMTs, the third request's NMT and word
    // 0's read; so the refused words left nothing behind.
    EXPECT_EQ(service.calls().at(4), controlWrite(0, "1, 0, 0, 0, 0, 0, 0, 0"));
}

// Words 0 and 1 changed, the rest as the drive holds them.
std::vector<Word> twoChangedWords() {
    auto words = twentyWords();
    words[0].items = {1};
    words[1].items = {2};
    return words;
}

test::Parameters withList(const std::vector<Word>& words) {
    return {{"safety_words", listText(words)}};
}

// The one-code lists of twoChangedWords(), padded with zeros as written.
const std::string kWrite0 = controlWrite(0, "1, 0, 0, 0, 0, 0, 0, 0");
const std::string kWrite1 = controlWrite(1, "2, 0, 0, 0, 0, 0, 0, 0");

// The calls of a successful apply of twoChangedWords() up to the given one, which fails.
Strings callsUntil(const std::string& failing) {
    // failing must be one of the calls, since find's result is used unchecked; everything after it
    // is dropped.
    Strings calls = appliedCalls({{0, kWrite0}, {1, kWrite1}});
    calls.erase(std::find(calls.begin(), calls.end(), failing) + 1, calls.end());
    return calls;
}

std::vector<test::WriteFailureCase> failureCases() {
    // Nineteen and twenty-one words are both refused: the count must be exactly twenty.
    auto nineteen = twoChangedWords();
    nineteen.pop_back();
    auto twentyOne = twoChangedWords();
    twentyOne.push_back({0, "SSW", {}});
    auto lowerCase = twoChangedWords();
    // The category is matched case-sensitively.
    lowerCase[1].category = "scw";
    // Eight positions hold no ninth function: the word is refused rather than cut.
    auto nineFunctions = twoChangedWords();
    // Position 12 is status word 1, hence "SSW 1" in the expected text.
    nineFunctions[12].items = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Rows derived from the list's parameter name and text, to which the specific cases below are
    // added.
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
             {"sendNMTCommand(128)"}},
            {"NineFunctions",
             withList(nineFunctions),
             {},
             "Parsing error: Invalid number of safety functions for safety word SSW 1",
             {"sendNMTCommand(128)"}},
            {"WordReadFails", withList(twoChangedWords()),
             [](test::FakeService& s) { s.failOn("getSafetyControlWordMapping", 3, 2); },
             "Communication error: Internal error : 3", callsUntil(wordRead(1))},
            {"WordWriteFails", withList(twoChangedWords()),
             [](test::FakeService& s) { s.failOn("setSafetyControlWordMapping", -4, 2); },
             "Communication error: Internal error : -4", callsUntil(kWrite1)},
            {"CommitFails", withList(twoChangedWords()),
             [](test::FakeService& s) { s.failOn("commitConfiguration", 6); }, "Internal error : 6",
             callsUntil("commitConfiguration()")},
            {"StoreFails", withList(twoChangedWords()),
             [](test::FakeService& s) { s.failOn("storeParameters", 5); }, "Internal error : 5",
             callsUntil("storeParameters(1)")},
        });
    return rows;
}

class SafetyWordApplyFailureTest : public test::WriteFailureTest {};

TEST_P(SafetyWordApplyFailureTest, FailsWithItsTextLeavingWrittenWhatCameBefore) {
    expectFailure("devices.applySafetyWordsConfiguration");
}

// Each row becomes its own test, named by caseName.
INSTANTIATE_TEST_SUITE_P(Rows, SafetyWordApplyFailureTest, ::testing::ValuesIn(failureCases()),
                         test::caseName);

}  // namespace
}  // namespace qor::config_server
