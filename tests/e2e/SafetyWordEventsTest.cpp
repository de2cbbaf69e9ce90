/*
 * Exercises the safety word events on the drive. The get must list 20 words. An apply stores the
 * changed words and commits. A get reply applied unchanged writes no word yet still commits, and
 * it puts back a word that drifted since the get. A refused request leaves every word as it was.
 * Each test opens a drive session, reads the words, edits the JSON, applies it, and then checks
 * the reply and the objects read back by address.
 */
#include <nlohmann/json.hpp>

#include <string>

#include "e2e/DriveSession.hpp"

namespace qor::config_server::test {
namespace {

using nlohmann::json;

class SafetyWordsOnTheDriveTest : public DriveSession {
protected:
    // Returns the list even when the count check fails, because EXPECT_EQ does not end the test;
    // the whole reply is dumped to show why.
    json words() {
        const auto reply = call("devices.getSafetyWordsConfiguration");
        EXPECT_EQ(reply["safety_words"]["list"].size(), 20u) << reply.dump();
        return reply["safety_words"]["list"];
    }

    // The list is wrapped in a {"list": ...} object and serialised, so the parameter carries JSON
    // text rather than a nested object.
    json apply(const json& list) {
        return call("devices.applySafetyWordsConfiguration",
                    Parameters{{"safety_words", json{{"list", list}}.dump()}});
    }
};

TEST_F(SafetyWordsOnTheDriveTest, AppliedWordsAreStoredAndReadBackAfterTheReset) {
    open();
    auto list = words();
    EXPECT_EQ(list[0], json::parse(R"({"id":0,"category":"SCW","nb":8,"items":[9984,10032,0,0,0,0,0,0]})"));
    // Word 0 shrinks from 8 items to 2. The read back pads it to 8 with zeros, which is why its
    // third item at 0x26400320 is expected to read 0.
    list[0]["nb"] = 2;
    list[0]["items"] = {10000, 10001};
    // The last entry, SSW id 8, keeps nb 8 and has all eight items replaced; its eighth item is
    // checked at 0x26680820.
    list[19]["items"] = {1, 2, 3, 4, 5, 6, 7, 8};

    expectSuccess(apply(list));

    const auto readBack = words();
    EXPECT_EQ(readBack[0]["items"], json::parse("[10000,10001,0,0,0,0,0,0]"));
    EXPECT_EQ(readBack[19], json::parse(R"({"id":8,"category":"SSW","nb":8,"items":[1,2,3,4,5,6,7,8]})"));
    EXPECT_EQ(readBack[1], list[1]);
    EXPECT_EQ(value("0x26400120"), "10000");
    EXPECT_EQ(value("0x26400320"), "0");
    EXPECT_EQ(value("0x26680820"), "8");
    EXPECT_EQ(value("0x13FE0008"), "165");
}

TEST_F(SafetyWordsOnTheDriveTest, AGetReplyAppliedUnchangedWritesNoWordAndStillCommits) {
    // Any word write would fail the apply.
    open({{"fail.setSafetyControlWordMapping", "7"}, {"fail.setSafetyStatusWordMapping", "7"}});
    setValue("0x13FE0008", "0");
    const auto list = words();

    expectSuccess(apply(list));

    EXPECT_EQ(value("0x13FE0008"), "165");
    EXPECT_EQ(words(), list);
}

TEST_F(SafetyWordsOnTheDriveTest, AGetReplyAppliedUnchangedPutsBackAWordChangedSinceTheGet) {
    open();
    const auto list = words();
    setValue("0x26400120", "5");

    expectSuccess(apply(list));

    EXPECT_EQ(value("0x26400120"), "9984");
    EXPECT_EQ(words(), list);
}

TEST_F(SafetyWordsOnTheDriveTest, ARefusedRequestWritesNoWord) {
    open();
    const auto original = words();
    struct Case {
        int word;
        const char* member;
        json value;
        std::string text;
    };
    const Case cases[] = {
        {1, "category", "scw", "Parsing error: Invalid Safety Word ID value"},
        {12,
         "items",
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         "Parsing error: Invalid number of safety functions for safety word SSW 1"},
    };
    for (const auto& [word, member, refused, text] : cases) {
        auto list = original;
        // Word 0 carries a valid change in every case. An unchanged 9984 at 0x26400120 therefore
        // shows that the bad member on another word stopped the apply before any word was written.
        list[0]["items"] = {1};
        list[word][member] = refused;

        const auto answer = apply(list);

        EXPECT_EQ(answer["message"], text) << answer.dump();
        EXPECT_EQ(answer["error"], 1);
        EXPECT_EQ(value("0x26400120"), "9984") << text;
    }
    EXPECT_EQ(words(), original);
}

}  // namespace
}  // namespace qor::config_server::test
