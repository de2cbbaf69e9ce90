#include <nlohmann/json.hpp>

#include "e2e/DriveSession.hpp"

namespace qor::config_server::test {
namespace {

using nlohmann::json;

class SafetyWordsOnTheDriveTest : public DriveSession {
protected:
    json words() {
        const auto reply = call("devices.getSafetyWordsConfiguration");
        EXPECT_EQ(reply["safety_words"]["list"].size(), 20u) << reply.dump();
        return reply["safety_words"]["list"];
    }

    json apply(const json& list) {
        return call("devices.applySafetyWordsConfiguration",
                    Parameters{{"safety_words", json{{"list", list}}.dump()}});
    }
};

TEST_F(SafetyWordsOnTheDriveTest, AppliedWordsAreStoredAndReadBackAfterTheReset) {
    open();
    auto list = words();
    EXPECT_EQ(list[0], json::parse(R"({"id":0,"category":"SCW","nb":8,"items":[9984,10032,0,0,0,0,0,0]})"));
    list[0]["nb"] = 2;
    list[0]["items"] = {10000, 10001};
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

TEST_F(SafetyWordsOnTheDriveTest, ARefusedRequestLeavesTheStoredWordsAsTheyWere) {
    open();
    auto list = words();
    list[0]["items"] = {1};
    list[1]["category"] = "scw";

    const auto answer = apply(list);

    EXPECT_EQ(answer["message"], "Parsing error: Invalid Safety Word ID value") << answer.dump();
    EXPECT_EQ(answer["error"], 1);
    EXPECT_EQ(value("0x26400120"), "1");  // written before the refused word, never stored
    const auto stored = json::parse(answerAfterRestart("devices.getSafetyWordsConfiguration"));
    EXPECT_EQ(stored["safety_words"]["list"][0]["items"], json::parse("[9984,10032,0,0,0,0,0,0]"));
}

}  // namespace
}  // namespace qor::config_server::test
