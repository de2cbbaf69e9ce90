/*
 * Drives DevicesHandler through a fake core service and a recording socket to pin down the SDO and
 * PDO configuration events. The reads must report exactly the channels and fields the core
 * returns. The applies must send the pre-operational command, write each entry, then store and
 * reset. Helpers build the JSON list text that an apply event carries and the exact call strings
 * the fake records, so each test compares the whole ordered call log and the whole sent document.
 * Failing reads and refused applies must send nothing, and a failing read must also leave the
 * shared header counter where it was.
 */
#include "devices/DevicesHandler.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "devices/DevicesFixture.hpp"
#include "devices/SentText.hpp"
#include "server/CommunicationException.hpp"
#include "support/ThrowMessage.hpp"

namespace qor::config_server {
namespace {

using nlohmann::json;
using test::Parameters;
using Strings = std::vector<std::string>;

// The calls every successful apply ends with, after its writes; the Refusal rows call the first
// one the store and the last one the reset, which is the second sendNMTCommand an apply makes.
const Strings STORE_AND_RESET{"storeParameters(1)", "sleep(5000)", "sendNMTCommand(129)"};

// Takes the first list by value so callers can chain it on temporaries; concat({"a"}, {"b", "c"})
// gives {"a", "b", "c"}.
Strings concat(Strings first, const Strings& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

template <class T>
std::vector<T> firstOf(std::vector<T> list, std::size_t count) {
    // resize drops everything from index count on; a count past the size would pad with default
    // values, which no caller here asks for.
    list.resize(count);
    return list;
}

// One entry per name, each with the same COB-IDs 1537 (0x601) and 1409 (0x581), which is why every
// expected SDO write reads "(n, 1537, 1409)"; an empty names list yields {"list":[]}.
std::string sdoList(const Strings& names) {
    json list = json::array();
    for (const auto& name : names) {
        list.push_back(
            {{"name", name}, {"params", {{"can_id_client_server", 1537}, {"can_id_server_client", 1409}}}});
    }
    return json{{"list", list}}.dump();
}

json pdo(const std::string& name, std::uint16_t canId = 0x181,
         std::vector<std::uint32_t> items = {0x60410010}, std::uint8_t nb = 1) {
    // nb is passed apart from items so a test can make them disagree; the fixed transmission type
    // 254 and event timer 100 reappear in every expected communication write, while inhibit_time 0
    // is sent but never appears in a write.
    return {{"name", name},
            {"params",
             {{"enable", true},
              {"can_id", canId},
              {"transmission_type", 254},
              {"inhibit_time", 0},
              {"event_timer", 100}}},
            {"mapping", {{"nb", nb}, {"items", items}}}};
}

std::string pdoList(const std::vector<json>& pdos) {
    return json{{"list", pdos}}.dump();
}

// Eight PDOs in the order of the read, each with a COB-ID of its own.
std::vector<json> eightPDOs() {
    std::vector<json> pdos;
    // Entries alternate RPDO_n, TPDO_n for n = 1..4 with COB-IDs 0x200 + n and 0x180 + n, so index
    // 1 is TPDO_1 (0x181), index 2 is RPDO_2 (0x202), index 4 is RPDO_3 and index 7 is TPDO_4.
    for (int n = 1; n <= 4; ++n) {
        pdos.push_back(pdo("RPDO_" + std::to_string(n), static_cast<std::uint16_t>(0x200 + n)));
        pdos.push_back(pdo("TPDO_" + std::to_string(n), static_cast<std::uint16_t>(0x180 + n)));
    }
    return pdos;
}

// The two writes of one PDO as the core sees them, for a PDO made by pdo().
Strings pdoWrites(const std::string& kind, int number, int canId) {
    const std::string n = std::to_string(number);
    // The mapping write comes first; the communication arguments are number, COB-ID in decimal,
    // enable as 1, transmission type and event timer, e.g. pdoWrites("TPDO", 1, 0x181) ends with
    // "setTPDOCommunication(1, 385, 1, 254, 100)".
    return {"set" + kind + "Mapping(" + n + ", count=1, [0x60410010])",
            "set" + kind + "Communication(" + n + ", " + std::to_string(canId) + ", 1, 254, 100)"};
}

Strings eightPDOWrites() {
    // Sixteen strings in the order of eightPDOs(): indexes 2 and 3 are TPDO_1's mapping and
    // communication, 4 and 5 are RPDO_2's, which tests overwrite by index.
    Strings calls;
    for (int n = 1; n <= 4; ++n) {
        calls = concat(calls, pdoWrites("RPDO", n, 0x200 + n));
        calls = concat(calls, pdoWrites("TPDO", n, 0x180 + n));
    }
    return calls;
}

class SdoAndPdoEventsTest : public test::DevicesFixture {
protected:
    // Reads the handler's shared atomic header counter; a test takes it before handling an event
    // because the reply's header must carry that value.
    std::uint32_t nextHeaderId() const { return Handler::m_headerId.load(); }
};

TEST_F(SdoAndPdoEventsTest, TheSDOReadReportsTheFirstChannelOnly) {
    // Channel 2 is set up but must be neither read nor reported: only server 1 is asked for, and
    // its 0x605 and 0x585 come back as 1541 and 1413 under SDO_1. The unrelated parameter shows
    // the read still succeeds with it present.
    service.sdoServers[1] = {0x605, 0x585};
    service.sdoServers[2] = {0x611, 0x591};
    const auto id = nextHeaderId();
    handle(event("devices.getSDOsConfiguration", Parameters{{"ignored", "x"}}));

    EXPECT_EQ(service.calls(), (Strings{"getSDOServerParameters(1)", "getComParameters()"}));
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(
        test::maskedTimestamp(socket.sent[0]),
        test::headerText(id, "devices.getSDOsConfiguration") +
            R"(,"sdos":{"list":[{"name":"SDO_1","params":{"can_id_client_server":1541,"can_id_server_client":1413}}]}})");
}

TEST_F(SdoAndPdoEventsTest, ThePDOReadReportsEightPDOsWithTheReceiveInhibitTimes) {
    // The communication fields come back as can_id, enable, transmission_type and event_timer:
    // 0x205 as 517, the nonzero 1 and 7 as enable true, 0 as false.
    service.rpdoCommunications[1] = {0x205, 1, 255, 0};
    // Items are reported as decimal numbers, 0x60400010 as 1614807056, and nb is reported as the
    // core gives it even when it differs from the item count.
    service.rpdoMappings[1] = {2, {0x60400010, 0x60FF0020}};
    service.tpdoCommunications[1] = {0x185, 0, 0x1FE, 100};  // only the low 8 bits are a transmission type
    service.tpdoMappings[1] = {3, {0xA0000008}};             // nb as the core reports it
    service.rpdoCommunications[4] = {0x505, 7, 1, 20};
    for (std::uint32_t n = 1; n <= 4; ++n) {
        // The keys step by 0x10000, from 0x14000310 for RPDO_1 to 0x14030310 for RPDO_4, holding
        // 11 to 14; the reply shows these even for RPDO_2 and RPDO_3, which hold nothing else.
        service.values[0x14000310 + ((n - 1) << 16)] = static_cast<std::uint16_t>(10 + n);
    }
    service.values[0x18000310] = std::uint16_t{99};  // never read: a TPDO reports 0
    const auto id = nextHeaderId();
    handle(event("devices.getPDOsConfiguration"));

    Strings calls;
    // Per number the core is asked in this order: RPDO communication, RPDO mapping, the RPDO
    // inhibit time, TPDO communication, TPDO mapping; the communication parameters are asked once,
    // last.
    for (int n = 1; n <= 4; ++n) {
        const std::string number = std::to_string(n);
        calls = concat(calls, {"getRPDOCommunication(" + number + ")", "getRPDOMapping(" + number + ")",
                               "getValueUInt16(0x140" + std::to_string(n - 1) + "0310)",
                               "getTPDOCommunication(" + number + ")", "getTPDOMapping(" + number + ")"});
    }
    calls.push_back("getComParameters()");
    EXPECT_EQ(service.calls(), calls);

    // A PDO the fake holds nothing for reports enable false, zeros, nb 0 and no items; the inhibit
    // time is spliced between these two pieces because an RPDO still gets its read value while a
    // TPDO gets 0.
    const std::string zero = R"("params":{"enable":false,"can_id":0,"transmission_type":0,"inhibit_time":)";
    const std::string unmapped = R"(,"event_timer":0},"mapping":{"nb":0,"items":[]}})";
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(
        test::maskedTimestamp(socket.sent[0]),
        test::headerText(id, "devices.getPDOsConfiguration") + R"(,"pdos":{"list":[)" +
            R"({"name":"RPDO_1","params":{"enable":true,"can_id":517,"transmission_type":255,"inhibit_time":11,)"
            R"("event_timer":0},"mapping":{"nb":2,"items":[1614807056,1627324448]}},)"
            R"({"name":"TPDO_1","params":{"enable":false,"can_id":389,"transmission_type":254,"inhibit_time":0,)"
            R"("event_timer":100},"mapping":{"nb":3,"items":[2684354568]}},)"
            R"({"name":"RPDO_2",)" +
            zero + "12" + unmapped + R"(,{"name":"TPDO_2",)" + zero + "0" + unmapped +
            R"(,{"name":"RPDO_3",)" + zero + "13" + unmapped + R"(,{"name":"TPDO_3",)" + zero + "0" +
            unmapped +
            R"(,{"name":"RPDO_4","params":{"enable":true,"can_id":1285,"transmission_type":1,"inhibit_time":14,)"
            R"("event_timer":20},"mapping":{"nb":0,"items":[]}},{"name":"TPDO_4",)" +
            zero + "0" + unmapped + "]}}");
}

TEST_F(SdoAndPdoEventsTest, AFailedReadSendsNothingAndTakesNoHeaderNumber) {
    // Each case makes one core operation fail with status 7 at a given call of that operation and
    // states how many calls the handler has made by then.
    struct Case {
        std::string type;
        std::string operation;
        // Counts that operation's calls from 1: getRPDOMapping 3 is the third mapping read, the
        // 12th call overall at five calls per PDO number; rows with 0 fail on the operation's
        // first call.
        int call;
        std::size_t calls;  // up to and with the failing one
    };
    const Case cases[] = {
        {"devices.getSDOsConfiguration", "getSDOServerParameters", 0, 1},
        {"devices.getSDOsConfiguration", "getComParameters", 0, 2},
        {"devices.getPDOsConfiguration", "getRPDOMapping", 3, 12},
        {"devices.getPDOsConfiguration", "getValueUInt16", 2, 8},
        {"devices.getPDOsConfiguration", "getTPDOCommunication", 4, 19},
        {"devices.getPDOsConfiguration", "getComParameters", 0, 21},
    };
    for (const auto& c : cases) {
        // A fresh fake and handler per case so the call log starts empty; process is called
        // directly so the thrown CommunicationException can be asserted.
        test::FakeService core;
        core.failOn(c.operation, 7, c.call);
        DevicesHandler devices(core, driveMutex);
        const auto id = nextHeaderId();
        EXPECT_THROW_MSG(devices.process(socket, event(c.type)), CommunicationException,
                         "Internal error : 7");
        EXPECT_EQ(core.calls().size(), c.calls) << c.operation;
        // rfind at position 0 checks that the last logged call starts with the operation name, so
        // the handler stopped at the failing call; the log records a call even when it fails.
        EXPECT_EQ(core.calls().back().rfind(c.operation, 0), 0u) << c.operation;
        // A failed read must not consume a header number.
        EXPECT_EQ(nextHeaderId(), id);
    }
    EXPECT_TRUE(socket.sent.empty());
}

TEST_F(SdoAndPdoEventsTest, AnSDOIsWrittenUnderItsNumberWhateverTheFirstKey) {
    const auto id = nextHeaderId();
    // The SDO text is taken from the first parameter whatever its key, and the second is never
    // parsed; PDO applies, by contrast, are refused for a wrong key or a second parameter in the
    // Refusal table.
    handle(event("devices.applySDOsConfiguration",
                 Parameters{{"foo", sdoList({"SDO_3"})}, {"bar", "not read"}}));

    EXPECT_EQ(service.calls(),
              concat({"sendNMTCommand(128)", "setSDOServerParameters(3, 1537, 1409)"}, STORE_AND_RESET));
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(test::maskedTimestamp(socket.sent[0]),
              test::successFeedback(id, "devices.applySDOsConfiguration"));

    for (int n : {1, 2, 4}) {
        test::FakeService core;
        DevicesHandler devices(core, driveMutex);
        devices.process(socket, event("devices.applySDOsConfiguration",
                                      Parameters{{"sdos", sdoList({"SDO_" + std::to_string(n)})}}));
        // The SDO write is the second call, right after the pre-operational command, and SDO_n is
        // written under number n.
        EXPECT_EQ(core.calls().at(1), "setSDOServerParameters(" + std::to_string(n) + ", 1537, 1409)");
    }
}

TEST_F(SdoAndPdoEventsTest, EightPDOsAreWrittenMappingFirstThenStoredAndReset) {
    auto pdos = eightPDOs();
    // TPDO_1 gets three items but nb 2: the expected write says count=2 yet lists all three items,
    // in lower-case hex.
    pdos[1] = pdo("TPDO_1", 0x181, {0x60410010, 0x606C0020, 0x60400010}, 2);  // nb as given
    // Disabling RPDO_2 and changing its type and timer must show up as "(2, 514, 0, 255, 0)"; the
    // inhibit time 65535 parses but appears in no call.
    pdos[2]["params"]["enable"] = false;
    pdos[2]["params"]["transmission_type"] = 255;
    pdos[2]["params"]["inhibit_time"] = 65535;  // read, never written
    pdos[2]["params"]["event_timer"] = 0;
    const auto id = nextHeaderId();
    handle(event("devices.applyPDOsConfiguration", Parameters{{"pdos", pdoList(pdos)}}));

    Strings calls = eightPDOWrites();
    calls[2] = "setTPDOMapping(1, count=2, [0x60410010, 0x606c0020, 0x60400010])";
    calls[5] = "setRPDOCommunication(2, 514, 0, 255, 0)";
    EXPECT_EQ(service.calls(), concat(concat({"sendNMTCommand(128)"}, calls), STORE_AND_RESET));
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(test::maskedTimestamp(socket.sent[0]),
              test::successFeedback(id, "devices.applyPDOsConfiguration"));
}

TEST_F(SdoAndPdoEventsTest, APDONamedEightTimesIsWrittenEightTimes) {
    // Eight copies of RPDO_2 pass the count check and each is written to PDO number 2 in turn, so
    // names need not be distinct.
    handle(event("devices.applyPDOsConfiguration",
                 Parameters{{"pdos", pdoList(std::vector<json>(8, pdo("RPDO_2", 0x302)))}}));

    Strings calls{"sendNMTCommand(128)"};
    for (int i = 0; i < 8; ++i) {
        calls = concat(calls, pdoWrites("RPDO", 2, 0x302));
    }
    EXPECT_EQ(service.calls(), concat(calls, STORE_AND_RESET));
}

const std::string SDOS = "devices.applySDOsConfiguration";
const std::string PDOS = "devices.applyPDOsConfiguration";
const std::string SDO_3 = "setSDOServerParameters(3, 1537, 1409)";
// Shared prefix of the parse errors for a bad field inside an entry's params object.
const std::string PDO_LIST_ERROR =
    R"(Parsing error: error reading field "list": error reading field "params": )";

std::vector<json> withFifth(json fifth) {
    auto pdos = eightPDOs();
    // Index 4 is RPDO_3, so the replacement keeps the list at eight entries.
    pdos[4] = std::move(fifth);
    return pdos;
}

std::vector<json> withLast(json last) {
    auto pdos = eightPDOs();
    // Index 7 is TPDO_4; PdoLastNoObject puts the number 5 there to get the must-be-object error.
    pdos[7] = std::move(last);
    return pdos;
}

json withoutInhibitTime() {
    json p = pdo("TPDO_1");
    p["params"].erase("inhibit_time");
    return p;
}

json withInhibitTime(int value) {
    json p = pdo("TPDO_1");
    // Lets a row put a bad inhibit_time into an otherwise valid entry: 65536 fails the uint16
    // range check, -1 fails the unsigned check.
    p["params"]["inhibit_time"] = value;
    return p;
}

// A refused apply: its text as the client receives it, and the core calls made up to the refusal.
struct Refusal {
    // Labels the row in failure output; a std::nullopt parameters value makes an event with no
    // parameter map at all, which is refused as "bad optional access".
    std::string what;
    std::string type;
    std::optional<Parameters> parameters;
    std::string text;
    Strings calls;                                                 // after the pre-operational switch
    std::vector<std::tuple<std::string, int, int>> failures = {};  // operation, status, call
};

TEST_F(SdoAndPdoEventsTest, RefusedAppliesFailWithTheirTexts) {
    // Call numbers count from 1 as in the read test: setTPDOMapping 1 fails the third write, so
    // that row expects RPDO_1's two writes and TPDO_1's mapping, and sendNMTCommand 2 is the reset
    // after the store and the sleep.
    const Refusal refusals[] = {
        {"SdoWithoutList", SDOS, std::nullopt, "bad optional access", {}},
        {"SdoEmptyList", SDOS, Parameters{}, "Invalid event parameters", {}},
        {"SdoTwo",
         SDOS,
         Parameters{{"sdos", sdoList({"SDO_1", "SDO_2"})}},
         "Parsing error: Invalid number of sdos",
         {}},
        {"SdoNone", SDOS, Parameters{{"sdos", sdoList({})}}, "Parsing error: Invalid number of sdos", {}},
        {"Sdo5", SDOS, Parameters{{"sdos", sdoList({"SDO_5"})}}, "Parsing error: Invalid SDO ID value", {}},
        {"SdoUnreadable",
         SDOS,
         Parameters{{"sdos", ""}},
         "Parsing error: JSON parse error: 'The document is empty.' (offset: 0)",
         {}},
        {"SdoCobIdTooWide",
         SDOS,
         Parameters{{"sdos", R"({"list":[{"name":"SDO_1","params":{"can_id_client_server":65536,)"
                             R"("can_id_server_client":1409}}]})"}},
         R"(Parsing error: error reading field "list": error reading field "params": error reading field )"
         R"("can_id_client_server": value is out of uint16: 65536)",
         {}},
        {"SdoWriteFails",
         SDOS,
         Parameters{{"sdos", sdoList({"SDO_3"})}},
         "Communication error: Internal error : -3",
         {SDO_3},
         {{"setSDOServerParameters", -3, 0}}},
        {"SdoPreOperationalFails",
         SDOS,
         Parameters{{"sdos", sdoList({"SDO_3"})}},
         "Internal error : 2",
         {},
         {{"sendNMTCommand", 2, 1}}},
        {"SdoStoreFails",
         SDOS,
         Parameters{{"sdos", sdoList({"SDO_3"})}},
         "Internal error : 5",
         {SDO_3, "storeParameters(1)"},
         {{"storeParameters", 5, 0}}},
        {"SdoResetFails",
         SDOS,
         Parameters{{"sdos", sdoList({"SDO_3"})}},
         "Internal error : 9",
         concat({SDO_3}, STORE_AND_RESET),
         {{"sendNMTCommand", 9, 2}}},
        {"PdoWithoutList", PDOS, std::nullopt, "bad optional access", {}},
        {"PdoEmptyList", PDOS, Parameters{}, "Invalid event parameters", {}},
        {"PdoKeyInCapitals",
         PDOS,
         Parameters{{"PDOS", pdoList(eightPDOs())}},
         "Invalid event parameters",
         {}},
        {"PdoTwoParameters",
         PDOS,
         Parameters{{"pdos", pdoList(eightPDOs())}, {"extra", ""}},
         "Invalid event parameters",
         {}},
        {"PdoSeven",
         PDOS,
         Parameters{{"pdos", pdoList(firstOf(eightPDOs(), 7))}},
         "Parsing error: Invalid number of pdos",
         {}},
        {"PdoBadFifthName",
         PDOS,
         Parameters{{"pdos", pdoList(withFifth(pdo("PDO_1")))}},
         "Parsing error: Invalid PDO ID value",
         {}},
        {"PdoLastNoObject",
         PDOS,
         Parameters{{"pdos", pdoList(withLast(5))}},
         R"(Parsing error: error reading field "list": error reading field "name": unable to extract field )"
         R"("name": parent json type must be object)",
         {}},
        {"PdoWithoutInhibitTime",
         PDOS,
         Parameters{{"pdos", pdoList(withFifth(withoutInhibitTime()))}},
         PDO_LIST_ERROR + R"(error reading field "inhibit_time": mandatory field doesn't exist)",
         {}},
        {"PdoInhibitTimeTooLarge",
         PDOS,
         Parameters{{"pdos", pdoList(withFifth(withInhibitTime(65536)))}},
         PDO_LIST_ERROR + R"(error reading field "inhibit_time": value is out of uint16: 65536)",
         {}},
        {"PdoNegativeInhibitTime",
         PDOS,
         Parameters{{"pdos", pdoList(withFifth(withInhibitTime(-1)))}},
         PDO_LIST_ERROR + R"(error reading field "inhibit_time": value is not std::uint32_t)",
         {}},
        {"PdoMappingWriteFails",
         PDOS,
         Parameters{{"pdos", pdoList(eightPDOs())}},
         "Communication error: Internal error : 6",
         firstOf(eightPDOWrites(), 3),
         {{"setTPDOMapping", 6, 1}}},
        {"PdoCommunicationWriteFails",
         PDOS,
         Parameters{{"pdos", pdoList(eightPDOs())}},
         "Communication error: Internal error : 9",
         firstOf(eightPDOWrites(), 4),
         {{"setTPDOCommunication", 9, 1}}},
        {"PdoStoreFails",
         PDOS,
         Parameters{{"pdos", pdoList(eightPDOs())}},
         "Internal error : 5",
         concat(eightPDOWrites(), {"storeParameters(1)"}),
         {{"storeParameters", 5, 0}}}};
    for (const auto& refusal : refusals) {
        // Each row starts from a fresh fake with its failures armed. Every apply, even one refused
        // while parsing, first sends the pre-operational command 128, so that call heads each
        // expected log. A failing pre-operational command, store or reset reports a bare "Internal
        // error : n", while a failing write carries the "Communication error: " prefix.
        service = test::FakeService{};
        for (const auto& [operation, status, call] : refusal.failures) {
            service.failOn(operation, status, call);
        }
        EXPECT_EQ(failureOf(event(refusal.type, refusal.parameters)), refusal.text) << refusal.what;
        EXPECT_EQ(service.calls(), concat({"sendNMTCommand(128)"}, refusal.calls)) << refusal.what;
    }
    // No row, refused or failing, may send anything through the socket.
    EXPECT_TRUE(socket.sent.empty());
}

}  // namespace
}  // namespace qor::config_server
