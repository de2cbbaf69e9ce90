/*
 * Exercises the SDO and PDO events against the bundled drive. The reads must show the drive's
 * objects, and applied values must be stored. A read reply applied unchanged must keep disabled
 * and flagged COB-IDs bit for bit. Refused requests must leave the stored state untouched across a
 * restart. Each test connects a client after the drive is ready, calls events through it, and
 * checks the raw objects through canopen.getValue.
 */
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "e2e/EventCall.hpp"
#include "e2e/ServiceFixture.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {
namespace {

using nlohmann::json;

// A refused apply answers with progress 0.0 and error 1 besides its message.
void expectFailure(const json& feedback, const std::string& text) {
    EXPECT_EQ(feedback["message"], text) << feedback.dump();
    EXPECT_EQ(feedback["progress"], 0.0);
    EXPECT_EQ(feedback["error"], 1);
}

// nb is taken from the item count, so an empty vector gives nb 0 and an empty items array, as the
// disabled PDOs read.
json pdo(const std::string& name, bool enable, int canId, int transmissionType, int inhibitTime,
         int eventTimer, const std::vector<std::uint32_t>& items) {
    return {{"name", name},
            {"params",
             {{"enable", enable},
              {"can_id", canId},
              {"transmission_type", transmissionType},
              {"inhibit_time", inhibitTime},
              {"event_timer", eventTimer}}},
            {"mapping", {{"nb", items.size()}, {"items", items}}}};
}

// The bundled drive at node 5, SDOs and PDOs read and applied through the events, its objects read
// through "canopen.getValue".
class SdoAndPdoServiceTest : public ServiceFixture {
protected:
    // ASSERT_TRUE in SetUp ends the test before its body when the client cannot connect;
    // startReady has already waited for the drive link and the listening port.
    void SetUp() override {
        startReady();
        ASSERT_TRUE(client.connect("127.0.0.1", port));
    }

    json call(const std::string& type, const std::optional<Parameters>& parameters = {}) {
        return test::call(client, type, parameters);
    }

    // The reply's message member is converted to std::string, and nlohmann throws if it is not a
    // string.
    std::string object(const std::string& address) {
        return call("canopen.getValue", Parameters{{"address", address}})["message"];
    }

    json pdos() { return call("devices.getPDOsConfiguration")["pdos"]["list"]; }

    json applyPDOs(const json& list) {
        return call("devices.applyPDOsConfiguration", Parameters{{"pdos", json{{"list", list}}.dump()}});
    }

    WsClient client;
};

TEST_F(SdoAndPdoServiceTest, BothReadsShowTheDrivesObjects) {
    const json sdos = call("devices.getSDOsConfiguration");
    EXPECT_EQ(sdos["eventType"], "devices.getSDOsConfiguration");
    EXPECT_EQ(sdos["sdos"], json::parse(R"({"list":[{"name":"SDO_1","params":{"can_id_client_server":1541,)"
                                        R"("can_id_server_client":1413}}]})"));

    // Inhibit times: a receive PDO's is read from its communication object, a transmit PDO's is not shown.
    expectSuccess(call("canopen.setValue", Parameters{{"address", "0x14020310"}, {"value", "25"}}));
    expectSuccess(call("canopen.setValue", Parameters{{"address", "0x18000310"}, {"value", "7"}}));
    // Each CAN-ID is a base plus node 5, e.g. RPDO_1 0x200 + 5 = 0x205 and TPDO_1 0x180 + 5 =
    // 0x185; the 25 written above appears only in RPDO_3.
    const json expected = {
        pdo("RPDO_1", true, 0x205, 255, 0, 0, {0x60400010, 0x60FF0020}),
        pdo("TPDO_1", true, 0x185, 254, 0, 100, {0x60410010, 0x606C0020}),
        pdo("RPDO_2", false, 0x305, 255, 0, 0, {}),
        pdo("TPDO_2", false, 0x285, 254, 0, 0, {}),
        pdo("RPDO_3", false, 0x405, 255, 25, 0, {}),
        pdo("TPDO_3", false, 0x385, 254, 0, 0, {}),
        pdo("RPDO_4", false, 0x505, 255, 0, 0, {}),
        pdo("TPDO_4", false, 0x485, 254, 0, 0, {}),
    };
    EXPECT_EQ(pdos(), expected);
}

TEST_F(SdoAndPdoServiceTest, AnAppliedSDOIsStoredBeforeTheReset) {
    // The parameter of this event is named sdo, not sdos.
    expectSuccess(call("devices.applySDOsConfiguration",
                       Parameters{{"sdo", R"({"list":[{"name":"SDO_3","params":{"can_id_client_server":1555,)"
                                          R"("can_id_server_client":1427}}]})"}}));
    // Values that were not stored would be gone after the reset. SDO_3 stays disabled (bit 31): the
    // record carries the CAN-IDs only.
    EXPECT_EQ(object("0x12020120"), std::to_string(0x80000000 + 1555));
    EXPECT_EQ(object("0x12020220"), std::to_string(0x80000000 + 1427));
    // The applied SDO_3 leaves the first listed entry, SDO_1 with 1541 (0x605), as it was.
    EXPECT_EQ(call("devices.getSDOsConfiguration")["sdos"]["list"][0]["params"]["can_id_client_server"],
              1541);
}

TEST_F(SdoAndPdoServiceTest, ADisabledSDOSurvivesItsGetApplyRoundTrip) {
    // 0x80000605 is CAN-ID 0x605 with bit 31 set (2147485189). The get reports 0x605 alone, so the
    // apply must write the bit back from the drive's value.
    expectSuccess(call("canopen.setValue",
                       Parameters{{"address", "0x12000120"}, {"value", std::to_string(0x80000605)}}));
    const json reply = call("devices.getSDOsConfiguration");
    ASSERT_TRUE(reply.contains("sdos")) << reply.dump();
    const json& read = reply["sdos"];
    EXPECT_EQ(read["list"][0]["params"]["can_id_client_server"], 0x605);

    expectSuccess(call("devices.applySDOsConfiguration", Parameters{{"sdo", read.dump()}}));

    EXPECT_EQ(object("0x12000120"), std::to_string(0x80000605)) << "still disabled, stored";
    EXPECT_EQ(object("0x12000220"), std::to_string(0x585));
    EXPECT_EQ(call("devices.getSDOsConfiguration")["sdos"], read);
}

TEST_F(SdoAndPdoServiceTest, AppliedPDOsAreStoredBeforeTheReset) {
    json list = pdos();
    // RPDO_2 is enabled on 0x306 with transmission type 1 and one mapped object; TPDO_3 is enabled
    // on 0x386 with type 252, event timer 500 and two objects.
    list[2] = pdo("RPDO_2", true, 0x306, 1, 0, 0, {0x60400010});
    list[5] = pdo("TPDO_3", true, 0x386, 252, 0, 500, {0x60410010, 0x10010008});
    expectSuccess(applyPDOs(list));

    EXPECT_EQ(pdos(), list);
    EXPECT_EQ(object("0x14010120"), std::to_string(0x306));  // enabled: bit 31 of the COB-ID clear
    EXPECT_EQ(object("0x14010208"), "1");
    // RPDO_2's mapping count reads 1, matching its single item.
    EXPECT_EQ(object("0x16010008"), "1");
    EXPECT_EQ(object("0x16010120"), std::to_string(0x60400010));
    EXPECT_EQ(object("0x18020120"), std::to_string(0x386));
    EXPECT_EQ(object("0x18020510"), "500");
    EXPECT_EQ(object("0x1A020220"), std::to_string(0x10010008));
}

TEST_F(SdoAndPdoServiceTest, AReadReplyAppliesUnchanged) {
    const json read = call("devices.getPDOsConfiguration");
    // The whole pdos member, list included, is passed back as the parameter text.
    expectSuccess(call("devices.applyPDOsConfiguration", Parameters{{"pdos", read["pdos"].dump()}}));
    EXPECT_EQ(pdos(), read["pdos"]["list"]);
}

TEST_F(SdoAndPdoServiceTest, AReadReplyAppliedUnchangedKeepsTheFlagsOfEveryCOBID) {
    // An RPDO in an extended frame and a disabled TPDO without RTR.
    const std::pair<const char*, std::uint32_t> objects[] = {{"0x14000120", 0x20012205},
                                                             {"0x18010120", 0xC0000285}};
    for (const auto& [address, cobId] : objects) {
        expectSuccess(
            call("canopen.setValue", Parameters{{"address", address}, {"value", std::to_string(cobId)}}));
    }
    const json read = call("devices.getPDOsConfiguration");
    ASSERT_TRUE(read.contains("pdos")) << read.dump();
    // The get reports 0x2205 for 0x20012205 without the higher bits. The loop below checks that
    // the apply restores the full raw values 0x20012205 and 0xC0000285.
    EXPECT_EQ(read["pdos"]["list"][0]["params"]["can_id"], 0x2205);

    expectSuccess(call("devices.applyPDOsConfiguration", Parameters{{"pdos", read["pdos"].dump()}}));

    for (const auto& [address, cobId] : objects) {
        EXPECT_EQ(object(address), std::to_string(cobId)) << address;
    }
    EXPECT_EQ(pdos(), read["pdos"]["list"]);
}

TEST_F(SdoAndPdoServiceTest, ARefusedRequestLeavesTheStoredConfigurationAfterARestart) {
    const json original = pdos();

    json badFifth = original;
    // Index 1 holds a valid change ahead of the bad name at index 4. The unchanged read back thus
    // shows the whole list was checked before anything was written.
    badFifth[1]["params"]["event_timer"] = 999;
    badFifth[4]["name"] = "PDO_1";
    expectFailure(applyPDOs(badFifth), "Parsing error: Invalid PDO ID value");
    EXPECT_EQ(pdos(), original) << "a refused apply writes nothing";

    json statuswordReceived = original;
    // Mapping 0x60410010 into RPDO_1 passes parsing but is refused later, hence a communication
    // error rather than a parsing error.
    statuswordReceived[0]["mapping"]["items"][0] = 0x60410010;
    expectFailure(applyPDOs(statuswordReceived), "Communication error: Internal error : 6");
    expectFailure(call("devices.applySDOsConfiguration",
                       Parameters{{"sdo", R"({"list":[{"name":"SDO_5","params":{"can_id_client_server":1555,)"
                                          R"("can_id_server_client":1427}}]})"}}),
                  "Parsing error: Invalid SDO ID value");
    // restartOnStoredState stops the first service and starts this one on its state directory, so
    // the comparison reads what was stored rather than what the running service held.
    ServiceProcess restarted(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
    WsClient again;
    ASSERT_TRUE(restartOnStoredState(restarted, again));
    EXPECT_EQ(test::call(again, "devices.getPDOsConfiguration")["pdos"]["list"], original);
}

}  // namespace
}  // namespace qor::config_server::test
