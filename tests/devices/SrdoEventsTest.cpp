/*
 * Drives DevicesHandler's SRDO events through the fake core to fix how safety words travel. A get
 * reads each SRDO's communication and mapping, folds mapping entries two at a time into named
 * control or status words read from the core, and replies with the list. An apply writes each
 * SRDO's communication, reads each mapped word just before comparing it, writes the word only when
 * it differs, then commits, stores and resets. A refused list writes nothing after the
 * pre-operational command, while a failing write leaves earlier writes in the log. The helpers
 * build the ten-SRDO list text and the exact call log of a successful apply.
 */
#include "devices/DevicesHandler.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devices/ConsoleCapture.hpp"
#include "devices/SentText.hpp"
#include "devices/WriteFailureCase.hpp"

namespace qor::config_server {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;
using Codes = std::vector<std::uint32_t>;
using ControlId = qor::gxlcore::ISafeMotionService::SafetyControlWordId;
using StatusId = qor::gxlcore::ISafeMotionService::SafetyStatusWordId;

// The ten SRDO numbers in table order; a name outside them, such as SRDO_3, is refused, and both
// get and apply walk the SRDOs in this order.
const std::uint32_t kNumbers[] = {1, 2, 9, 10, 11, 12, 13, 14, 15, 16};

json entry(const std::string& category, const std::string& name, const Codes& items) {
    // nb is the item count and address is sent as 0; a get reply instead carries the entry address
    // read from the drive.
    return {{"name", name}, {"address", 0}, {"category", category}, {"nb", items.size()}, {"items", items}};
}

// The ten SRDOs in table order, each with the same parameters and no mapping entries.
json tenSrdos() {
    json srdos = json::array();
    for (const auto number : kNumbers) {
        // Every SRDO carries the same parameters, so each expected write is communicationWrite(n)
        // with can_id1 and can_id2 shown as 257 and 258; direction is set, but no write carries
        // it.
        srdos.push_back({{"name", fmt::format("SRDO_{}", number)},
                         {"params",
                          {{"valid", true},
                           {"direction", 1},
                           {"sct", 25},
                           {"srvt", 20},
                           {"transmission_type", 254},
                           {"can_id1", 0x101},
                           {"can_id2", 0x102}}},
                         {"mapping", json::array()}});
    }
    return srdos;
}

std::string listText(const json& srdos) {
    return json{{"list", srdos}}.dump();
}

std::string communicationWrite(std::uint32_t number) {
    return fmt::format("setSRDOCommunication({}, true, 25, 20, 254, 257, 258)", number);
}

// The tail of every successful apply; commit comes before store, so a commit failure stops short
// of storing.
const Strings kCommitStoreReset{"commitConfiguration()", "storeParameters(1)", "sleep(5000)",
                                "sendNMTCommand(129)"};

// A successful apply of tenSrdos(): the communication of each SRDO followed by its word writes.
Strings appliedCalls(std::map<std::uint32_t, Strings> wordWrites = {}) {
    // wordWrites is taken by value and indexed with operator[], so a number absent from the map
    // adds an empty list and contributes only its communication write.
    Strings calls{"sendNMTCommand(128)"};
    for (const auto number : kNumbers) {
        calls.push_back(communicationWrite(number));
        calls.insert(calls.end(), wordWrites[number].begin(), wordWrites[number].end());
    }
    calls.insert(calls.end(), kCommitStoreReset.begin(), kCommitStoreReset.end());
    return calls;
}

class SrdoEventsTest : public test::DevicesFixture {
protected:
    static msg::config_server::Event apply(const json& srdos) {
        return event("devices.applySRDOsConfiguration", test::Parameters{{"srdos", listText(srdos)}});
    }
};

TEST_F(SrdoEventsTest, GetShowsEveryPairOfAWordAsThatWordAndReadsItEachTime) {
    // Comes back as direction 2 from 0x102 and transmission type 254 from 0x1FE; valid, sct, srvt
    // and the COB-IDs 257 and 258 pass through.
    service.srdos[1] = {0x102, {true, 25, 20, 0x1FE, 0x101, 0x102}};  // only the low 8 bits are shown
    // The two pairs become CAN_1 (SCW, control word 0) and CAN_2 (SSW, status word 1), each with
    // eight items read from the core and addressed by the first code of its pair.
    service.srdoMappings[1] = {4, {0x66200108, 0x66220108, 0x66210208, 0x66230208}};
    // Entries are taken two at a time: the first pair becomes PERMANENT_CAN_2 from control word
    // 10, while the reversed pair and the 0x60400010 pair come back as "-" PDO entries with nb 0,
    // each addressed by its first code.
    service.srdoMappings[2] = {6, {0x26250008, 0x26250008, 0x66220108, 0x66200108, 0x60400010, 0x60400010}};
    service.srdoMappings[9] = {3, {0x66200108, 0x66220108, 0x26240008}};  // a lone last entry
    service.srdoMappings[10] = {2, {0x26240008, 0x26240008}};
    service.controlWordMappings[ControlId{0}] = {1, 2, 3, 4, 5, 6, 7, 8};
    service.controlWordMappings[ControlId{9}] = {9, 0, 0, 0, 0, 0, 0, 0};
    // A word value is reported as stored, so 4294967295 comes back unchanged in PERMANENT_CAN_2.
    service.controlWordMappings[ControlId{10}] = {4294967295u, 0, 0, 0, 0, 0, 0, 0};
    service.statusWordMappings[StatusId{1}] = {8, 7, 6, 5, 4, 3, 2, 1};
    const auto headerId = test::nextHeaderId();

    handle(event("devices.getSRDOsConfiguration"));

    Strings calls{
        "getSRDOCommunication(1)",         "getSRDOMapping(1)",        "getSafetyControlWordMapping(0)",
        "getSafetyStatusWordMapping(1)",   "getSRDOCommunication(2)",  "getSRDOMapping(2)",
        "getSafetyControlWordMapping(10)", "getSRDOCommunication(9)",  "getSRDOMapping(9)",
        "getSafetyControlWordMapping(0)",  "getSRDOCommunication(10)", "getSRDOMapping(10)",
        "getSafetyControlWordMapping(9)"};
    // SRDOs 11 to 16 have no mapping entries, so they cost only their communication and mapping
    // reads; control word 0 is read twice above, once for each SRDO that maps it.
    for (std::uint32_t number = 11; number <= 16; ++number) {
        calls.push_back(fmt::format("getSRDOCommunication({})", number));
        calls.push_back(fmt::format("getSRDOMapping({})", number));
    }
    EXPECT_EQ(service.calls(), calls);

    const std::string zeroParams =
        R"("params":{"valid":false,"direction":0,"sct":0,"srvt":0,"transmission_type":0,"can_id1":0,"can_id2":0})";
    const std::string can1 =
        R"({"name":"CAN_1","address":1713373448,"category":"SCW","nb":8,"items":[1,2,3,4,5,6,7,8]})";
    std::string srdos =
        R"({"name":"SRDO_1","params":{"valid":true,"direction":2,"sct":25,"srvt":20,"transmission_type":254,)"
        R"("can_id1":257,"can_id2":258},"mapping":[)" +
        can1 +
        R"(,{"name":"CAN_2","address":1713439240,"category":"SSW","nb":8,"items":[8,7,6,5,4,3,2,1]}]},)" +
        R"({"name":"SRDO_2",)" + zeroParams +
        R"(,"mapping":[{"name":"PERMANENT_CAN_2","address":639959048,"category":"SCW","nb":8,)"
        R"("items":[4294967295,0,0,0,0,0,0,0]},)"
        R"({"name":"-","address":1713504520,"category":"PDO","nb":0,"items":[]},)"
        R"({"name":"-","address":1614807056,"category":"PDO","nb":0,"items":[]}]},)" +
        R"({"name":"SRDO_9",)" + zeroParams + R"(,"mapping":[)" + can1 + "]}," + R"({"name":"SRDO_10",)" +
        zeroParams +
        R"(,"mapping":[{"name":"PERMANENT_CAN_1","address":639893512,"category":"SCW","nb":8,)"
        R"("items":[9,0,0,0,0,0,0,0]}]})";
    for (std::uint32_t number = 11; number <= 16; ++number) {
        // An SRDO the fake holds nothing for reports all-zero params and an empty mapping.
        srdos += fmt::format(R"(,{{"name":"SRDO_{}",{},"mapping":[]}})", number, zeroParams);
    }
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(test::maskedTimestamp(socket.sent[0]),
              test::headerText(headerId, "devices.getSRDOsConfiguration") + R"(,"srdos":{"list":[)" + srdos +
                  "]}}");
}

TEST_F(SrdoEventsTest, GetReplyAppliedUnchangedWritesTheCommunicationOnlyWhateverTheDirection) {
    for (const auto number : kNumbers) {
        // Every SRDO starts with direction 1; the get reply is applied with SRDO_1's direction
        // switched to 2, and the only writes are the ten communication writes, so a word equal to
        // the drive's is read but not written.
        service.srdos[number] = {1, {true, 25, 20, 254, 0x101, 0x102}};
    }
    service.srdoMappings[1] = {4, {0x66200108, 0x66220108, 0x66210808, 0x66230808}};
    service.srdoMappings[9] = {2, {0x26200208, 0x26220208}};
    service.srdoMappings[10] = {2, {0x60400010, 0x60400010}};  // passed over by the apply
    service.controlWordMappings[ControlId{0}] = {1, 2, 3, 4, 5, 6, 7, 8};
    service.statusWordMappings[StatusId{7}] = {3, 0, 0, 0, 0, 0, 0, 0};
    handle(event("devices.getSRDOsConfiguration"));
    // The sent reply is parsed back, and its list is the apply's input as it stands.
    auto srdos = json::parse(socket.sent.at(0))["srdos"]["list"];
    srdos[0]["params"]["direction"] = 2;
    const auto before = service.calls().size();
    const auto headerId = test::nextHeaderId();

    test::ConsoleCapture output;
    handle(apply(srdos));

    // Each word is read just before it is compared.
    EXPECT_EQ(test::callsFrom(service, before),
              appliedCalls({{1, {"getSafetyControlWordMapping(0)", "getSafetyStatusWordMapping(7)"}},
                            {9, {"getSafetyControlWordMapping(8)"}}}));
    // No word is written, so no "Apply ... configuration" line is printed; the next tests show one
    // line per word written.
    EXPECT_EQ(output.text(), "");
    // The get reply, then the apply's feedback carrying the header number taken before the apply.
    ASSERT_EQ(socket.sent.size(), 2u);
    EXPECT_EQ(test::maskedTimestamp(socket.sent[1]),
              test::successFeedback(headerId, "devices.applySRDOsConfiguration"));
}

TEST_F(SrdoEventsTest, AWordChangedOnTheDriveSinceTheGetIsPutBackByTheUnchangedReply) {
    for (const auto number : kNumbers) {
        service.srdos[number] = {1, {true, 25, 20, 254, 0x101, 0x102}};
    }
    service.srdoMappings[1] = {4, {0x66200108, 0x66220108, 0x66210808, 0x66230808}};
    service.controlWordMappings[ControlId{0}] = {1, 2, 3, 4, 5, 6, 7, 8};
    handle(event("devices.getSRDOsConfiguration"));
    const auto srdos = json::parse(socket.sent.at(0))["srdos"]["list"];

    // Whoever changed it in between: an object write, a restore, an import.
    service.controlWordMappings[ControlId{0}][7] = 5;
    const auto before = service.calls().size();
    handle(apply(srdos));

    // The apply compares against a fresh read rather than against the reply, so the reply puts
    // back the eight values the get reported.
    EXPECT_EQ(test::callsFrom(service, before),
              appliedCalls({{1,
                             {"getSafetyControlWordMapping(0)",
                              "setSafetyControlWordMapping(0, [1, 2, 3, 4, 5, 6, 7, 8])",
                              "getSafetyStatusWordMapping(7)"}}}));
}

TEST_F(SrdoEventsTest, AWordIsReadAtEveryEntryAndWrittenFromEightZerosWhenTheDriveHoldsOthers) {
    auto srdos = tenSrdos();
    // CAN_8 with one item is written as [5, 0, 0, 0, 0, 0, 0, 0]: a short list is padded with
    // zeros to eight items.
    srdos[0]["mapping"] =
        json::array({entry("SCW", "CAN_1", {1, 2, 3, 4, 5, 6, 7, 8}), entry("SSW", "CAN_8", {5})});
    // SRDO_2 maps CAN_1 to other values than SRDO_1 just wrote, so control word 0 is read again
    // and rewritten.
    srdos[1]["mapping"] = json::array({entry("SCW", "CAN_1", {2, 0, 0, 0, 0, 0, 0, 0})});
    // What SRDO_2 wrote is what the drive holds now.
    srdos[2]["mapping"] =
        json::array({entry("SCW", "CAN_1", {2, 0, 0, 0, 0, 0, 0, 0}), entry("SCW", "SAFEIN_1", {3})});
    // srdos[4] is SRDO_11; its permanent words go to control words 10 and 9, written as [4, 5, 0,
    // 0, 0, 0, 0, 0] and [6, 0, 0, 0, 0, 0, 0, 0].
    srdos[4]["mapping"] =
        json::array({entry("SCW", "PERMANENT_CAN_2", {4, 5}), entry("SCW", "PERMANENT_CAN_1", {6})});

    test::ConsoleCapture output;
    handle(apply(srdos));

    EXPECT_EQ(
        service.calls(),
        appliedCalls(
            {{1,
              {"getSafetyControlWordMapping(0)", "setSafetyControlWordMapping(0, [1, 2, 3, 4, 5, 6, 7, 8])",
               "getSafetyStatusWordMapping(7)", "setSafetyStatusWordMapping(7, [5, 0, 0, 0, 0, 0, 0, 0])"}},
             {2,
              {"getSafetyControlWordMapping(0)", "setSafetyControlWordMapping(0, [2, 0, 0, 0, 0, 0, 0, 0])"}},
             {9,
              {"getSafetyControlWordMapping(0)", "getSafetyControlWordMapping(8)",
               "setSafetyControlWordMapping(8, [3, 0, 0, 0, 0, 0, 0, 0])"}},
             {11,
              {"getSafetyControlWordMapping(10)", "setSafetyControlWordMapping(10, [4, 5, 0, 0, 0, 0, 0, 0])",
               "getSafetyControlWordMapping(9)",
               "setSafetyControlWordMapping(9, [6, 0, 0, 0, 0, 0, 0, 0])"}}}));
    // One line per word write, so SRDO_9's unchanged CAN_1 adds none.
    EXPECT_EQ(output.text(),
              "Apply SRDO_1 configuration\nApply SRDO_1 configuration\nApply SRDO_2 configuration\n"
              "Apply SRDO_9 configuration\nApply SRDO_11 configuration\nApply SRDO_11 configuration\n");
}

TEST_F(SrdoEventsTest, EntriesThatFailElsewhereArePassedOverInSrdo10) {
    // Built with an explicit length so the string holds six characters, the last a NUL; it must
    // not match CAN_1, and the error text must carry it.
    const std::string nulName("CAN_1\0", 6);
    struct Case {
        json entry;
        std::string text;
    };
    const Case cases[] = {
        {entry("PDO", "-", {}), "Parsing error: Invalid number of safety functions for mapping SRDO_1)"},
        {entry("SCW", "CAN_1", Codes(9, 1)),
         "Parsing error: Invalid number of safety functions for mapping SRDO_1)"},
        {entry("SSW", "SAFEIN_1", {1}), "Parsing error: Invalid Safety Word ID provided: SSW - SAFEIN_1"},
        {entry("SSW", "PERMANENT_CAN_1", {1}),
         "Parsing error: Invalid Safety Word ID provided: SSW - PERMANENT_CAN_1"},
        {entry("scw", "CAN_1", {1}), "Parsing error: Invalid Safety Word ID provided: scw - CAN_1"},
        {entry("SCW", "can_1", {1}), "Parsing error: Invalid Safety Word ID provided: SCW - can_1"},
        // A name is compared whole, and repeated whole.
        {entry("SCW", nulName, {1}), "Parsing error: Invalid Safety Word ID provided: SCW - " + nulName},
    };
    for (const auto& [failing, text] : cases) {
        // srdos[3] is SRDO_10: the failing entry and the changed CAN_2 after it leave the apply's
        // calls as if SRDO_10 mapped nothing.
        auto srdos = tenSrdos();
        // Neither tested nor written, a changed word included.
        srdos[3]["mapping"] = json::array({failing, entry("SCW", "CAN_2", {7})});
        // The fixture's fake is shared across cases, so each check looks only at calls logged
        // since before.
        auto before = service.calls().size();
        handle(apply(srdos));
        EXPECT_EQ(test::callsFrom(service, before), appliedCalls()) << text;

        // Elsewhere it refuses the apply before anything is written, the changed entry before it included.
        before = service.calls().size();
        // In SRDO_1 the same entry refuses the whole list before any communication write, so CAN_3
        // with 99 ahead of it is not written either and only the pre-operational command is
        // logged.
        srdos[0]["mapping"] = json::array({entry("SCW", "CAN_3", {99}), failing, entry("SCW", "CAN_4", {1})});
        EXPECT_EQ(failureOf(apply(srdos)), text);
        EXPECT_EQ(test::callsFrom(service, before), (Strings{"sendNMTCommand(128)"}));
    }
}

// SRDO_1 maps one changed word.
json oneChangedWord() {
    auto srdos = tenSrdos();
    srdos[0]["mapping"] = json::array({entry("SCW", "CAN_1", {1})});
    return srdos;
}

test::Parameters withList(const json& srdos) {
    return {{"srdos", listText(srdos)}};
}

const std::string kWordRead = "getSafetyControlWordMapping(0)";
const std::string kWordWrite = "setSafetyControlWordMapping(0, [1, 0, 0, 0, 0, 0, 0, 0])";

std::vector<test::WriteFailureCase> failureCases() {
    auto nine = oneChangedWord();
    // Drops SRDO_16 to leave nine entries; eleven appends a second SRDO_16 and is refused for its
    // count although a name repeats.
    nine.erase(nine.size() - 1);
    auto eleven = oneChangedWord();
    eleven.push_back(tenSrdos()[9]);
    auto srdo3 = oneChangedWord();
    // Renames the third entry, SRDO_9, to a number outside the table.
    srdo3[2]["name"] = "SRDO_3";
    Strings untilCommit = appliedCalls({{1, {kWordRead, kWordWrite}}});
    // Cuts store, sleep and reset, so the log ends at the failing commitConfiguration();
    // untilStore then adds the failing store.
    untilCommit.resize(untilCommit.size() - 3);
    Strings untilStore = untilCommit;
    untilStore.push_back("storeParameters(1)");
    auto rows = test::listParameterRows("srdos", "srdo", listText(oneChangedWord()));
    // Each row gives a label, the event parameters, a setup that arms a failure on the fake, the
    // expected text and the full expected log. setSRDOCommunication 2 is SRDO_2's write, so that
    // row's log keeps SRDO_1's word read and write ahead of it.
    rows.insert(
        rows.end(),
        {
            {"UnreadableList",
             test::Parameters{{"srdos", R"({"list":null})"}},
             {},
             R"(Parsing error: error reading field "list": non nullable field is null)",
             {"sendNMTCommand(128)"}},
            {"NineSrdos",
             withList(nine),
             {},
             "Parsing error: Invalid number of srdos",
             {"sendNMTCommand(128)"}},
            {"ElevenSrdos",
             withList(eleven),
             {},
             "Parsing error: Invalid number of srdos",
             {"sendNMTCommand(128)"}},
            {"NameOutsideTheTable",
             withList(srdo3),
             {},
             "Parsing error: Invalid SRDO ID value",
             {"sendNMTCommand(128)"}},
            {"CommunicationWriteFails",
             withList(oneChangedWord()),
             [](test::FakeService& s) { s.failOn("setSRDOCommunication", -2, 2); },
             "Communication error: Internal error : -2",
             {"sendNMTCommand(128)", communicationWrite(1), kWordRead, kWordWrite, communicationWrite(2)}},
            {"WordReadFails",
             withList(oneChangedWord()),
             [](test::FakeService& s) { s.failOn("getSafetyControlWordMapping", 4); },
             "Communication error: Internal error : 4",
             {"sendNMTCommand(128)", communicationWrite(1), kWordRead}},
            {"WordWriteFails",
             withList(oneChangedWord()),
             [](test::FakeService& s) { s.failOn("setSafetyControlWordMapping", 8); },
             "Communication error: Internal error : 8",
             {"sendNMTCommand(128)", communicationWrite(1), kWordRead, kWordWrite}},
            {"CommitFails", withList(oneChangedWord()),
             [](test::FakeService& s) { s.failOn("commitConfiguration", 9); },
             "Communication error: Internal error : 9", untilCommit},
            {"StoreFails", withList(oneChangedWord()),
             [](test::FakeService& s) { s.failOn("storeParameters", 5); }, "Internal error : 5", untilStore},
        });
    return rows;
}

class SrdoApplyFailureTest : public test::WriteFailureTest {};

TEST_P(SrdoApplyFailureTest, FailsWithItsTextLeavingWrittenWhatCameBefore) {
    expectFailure("devices.applySRDOsConfiguration");
}

// Runs one test per row of failureCases(), named by test::caseName.
INSTANTIATE_TEST_SUITE_P(Rows, SrdoApplyFailureTest, ::testing::ValuesIn(failureCases()), test::caseName);

}  // namespace
}  // namespace qor::config_server
