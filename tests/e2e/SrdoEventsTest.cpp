/*
 * Exercises the SRDO events on the drive. The get must list 10 SRDOs. An applied change is
 * committed, stored, signed and logged as "Apply SRDO_n configuration". A get reply applied
 * unchanged applies no SRDO unless a mapped word drifted since the get. A refused request writes
 * neither SRDO objects nor safety words. Each test opens a drive session, edits the listed JSON,
 * applies it, and then checks the reply, the standard output and the objects by address.
 */
#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "e2e/DriveSession.hpp"

namespace qor::config_server::test {
namespace {

using nlohmann::json;

class SrdosOnTheDriveTest : public DriveSession {
protected:
    // Returns the list even when the count of 10 is off, since EXPECT_EQ does not end the test.
    json srdos() {
        const auto reply = call("devices.getSRDOsConfiguration");
        EXPECT_EQ(reply["srdos"]["list"].size(), 10u) << reply.dump();
        return reply["srdos"]["list"];
    }

    json apply(const json& list) {
        return call("devices.applySRDOsConfiguration", Parameters{{"srdos", json{{"list", list}}.dump()}});
    }
};

TEST_F(SrdosOnTheDriveTest, AppliedSrdosAreCommittedStoredAndReadBackAfterTheReset) {
    open();
    auto list = srdos();
    EXPECT_EQ(list[0]["mapping"],
              json::parse(R"([{"name":"CAN_1","address":1713373448,"category":"SCW","nb":8,)"
                          R"("items":[9984,10032,0,0,0,0,0,0]}])"));
    EXPECT_EQ(list[3]["mapping"][1],
              json::parse(R"({"name":"-","address":1614872592,"category":"PDO","nb":0,"items":[]})"));
    // SRDO_1 gets SCT 40, SRVT 30, COB-IDs 0x181 = 385 and 0x182 = 386, and one item for its CAN_1
    // word. The read back pads that word to 8 items with zeros.
    auto& params = list[0]["params"];
    params["sct"] = 40;
    params["srvt"] = 30;
    params["can_id1"] = 0x181;
    params["can_id2"] = 0x182;
    list[0]["mapping"][0]["items"] = {10000};

    expectSuccess(apply(list));

    EXPECT_NE(service.standardOutput().find("Apply SRDO_1 configuration\n"), std::string::npos);
    const auto readBack = srdos();
    EXPECT_EQ(readBack[0]["params"],
              json::parse(R"({"valid":true,"direction":2,"sct":40,"srvt":30,"transmission_type":254,)"
                          R"("can_id1":385,"can_id2":386})"));
    EXPECT_EQ(readBack[0]["mapping"][0]["items"], json::parse("[10000,0,0,0,0,0,0,0]"));
    // SRDO_4, whose second mapping entry is no safety word, comes back unchanged.
    EXPECT_EQ(readBack[3], list[3]);
    EXPECT_EQ(value("0x13010520"), "385");
    EXPECT_EQ(value("0x13010620"), "386");
    EXPECT_EQ(value("0x13810120"), "1713373448");
    EXPECT_EQ(value("0x13810220"), "1713504520");
    EXPECT_EQ(value("0x26400120"), "10000");
    EXPECT_EQ(value("0x26400220"), "0");
    EXPECT_EQ(value("0x13FE0008"), "165");
    // CRC-16-CCITT of direction 2, SCT 40, SRVT 30, COB-IDs 0x181 and 0x182 and the CAN_1 pair.
    EXPECT_EQ(value("0x13FF0110"), "52308");
}

TEST_F(SrdosOnTheDriveTest, AGetReplyAppliedUnchangedWritesNoWordAndStillCommits) {
    // Any word write would fail the apply; SRDO_10's pair that is no word is passed over.
    open({{"fail.setSafetyControlWordMapping", "7"}, {"fail.setSafetyStatusWordMapping", "7"}});
    setValue("0x13FE0008", "0");
    const auto list = srdos();

    expectSuccess(apply(list));

    // No SRDO differs from the drive, so no Apply SRDO line is logged, yet 0x13FE0008 still goes
    // back to 165.
    EXPECT_EQ(service.standardOutput().find("Apply SRDO"), std::string::npos);
    EXPECT_EQ(value("0x13FE0008"), "165");
    EXPECT_EQ(value("0x13FF0110"), "26211");  // the default signature of SRDO_1
    EXPECT_EQ(srdos(), list);
}

TEST_F(SrdosOnTheDriveTest, AGetReplyAppliedUnchangedPutsBackAWordChangedSinceTheGet) {
    open();
    const auto list = srdos();
    setValue("0x26400120", "5");

    expectSuccess(apply(list));

    // Only the word drifted, yet SRDO_1 is applied again so that 9984 is put back.
    EXPECT_NE(service.standardOutput().find("Apply SRDO_1 configuration\n"), std::string::npos);
    EXPECT_EQ(value("0x26400120"), "9984");
    EXPECT_EQ(srdos(), list);
}

TEST_F(SrdosOnTheDriveTest, ARefusedRequestWritesNothing) {
    open();
    const auto original = srdos();
    // Every case starts from valid SRDO_1 changes (can_id1 0x181 = 385, item 10000) and adds one
    // bad change. json update replaces top-level keys only, so a given mapping replaces the whole
    // array.
    const auto refused = [&](int srdo, const json& change) {
        auto list = original;
        list[0]["params"]["can_id1"] = 0x181;
        list[0]["mapping"][0]["items"] = {10000};
        list[srdo].update(change);
        return list;
    };
    const std::pair<json, std::string> cases[] = {
        {refused(2, {{"name", "SRDO_3"}}), "Parsing error: Invalid SRDO ID value"},
        {refused(1,
                 {{"mapping",
                   {{{"name", "CAN_9"}, {"address", 0}, {"category", "SCW"}, {"nb", 1}, {"items", {1}}}}}}),
         "Parsing error: Invalid Safety Word ID provided: SCW - CAN_9"},
    };
    for (const auto& [list, text] : cases) {
        const auto answer = apply(list);

        EXPECT_EQ(answer["message"], text) << answer.dump();
        EXPECT_EQ(answer["error"], 1);
        // 257 is SRDO_1's can_id1 before the request. Reading 257 rather than 385 shows the valid
        // part of the list was not written either.
        EXPECT_EQ(value("0x13010520"), "257") << text;
        EXPECT_EQ(value("0x26400120"), "9984") << text;
    }
    EXPECT_EQ(srdos(), original);
}

}  // namespace
}  // namespace qor::config_server::test
