/*
 * End-to-end tests of the service's CAN and connection events over a client session. They cover
 * the two reads, the CAN apply with its validation and storage, and the connection apply across
 * one or two virtual interfaces. Each test drives the service through DriveSession's call, value
 * and setValue. An apply either succeeds and writes every value, or refuses with a message and
 * writes none. Later fixtures start the service with other settings, such as a second interface or
 * a start-up node where no drive answers.
 */
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <utility>

#include "e2e/CanSettings.hpp"
#include "e2e/DriveSession.hpp"

namespace qor::config_server::test {
namespace {

using nlohmann::json;

// A CAN read's values as the apply takes them, in the apply's order, which is the reply's.
Parameters applyParametersOf(const json& read) {
    // Booleans become 1 or 0 and every other value its JSON text, so a 250 read is sent back as
    // 250. The keys, and so their order, come from APPLIED_CAN_CONFIGURATION.
    Parameters parameters;
    for (const auto& [key, ignored] : APPLIED_CAN_CONFIGURATION) {
        const json& shown = read[key];
        parameters.emplace_back(key, shown.is_boolean() ? (shown.get<bool>() ? "1" : "0") : shown.dump());
    }
    return parameters;
}

class CanAndConnectionEventsTest : public DriveSession {
protected:
    void SetUp() override { open(); }
};

TEST_F(CanAndConnectionEventsTest, BothReadsShowTheBundledDrive) {
    const json can = call("devices.getCANConfiguration");
    EXPECT_EQ(can["eventType"], "devices.getCANConfiguration");
    EXPECT_EQ(
        withoutHeader(can),
        json::parse(R"({"node_id":5,"bit_timing":0,"rt_activated":false,"producer_time":0,"can_id_emcy":133,
                             "can_id_sync":128,"communication_error_code":0,"emergency_error_code":0,
                             "emergency_warning_code":0})"));
    // The CAN read logs its three retrieval steps, in this order, to the service's output.
    EXPECT_TRUE(service.waitForLine(
        "Net parameters retrieving\nCom parameters retrieving\nEMCY parameters retrieving\n", 30s));

    EXPECT_EQ(
        withoutHeader(call("devices.getConnectConfiguration")),
        json::parse(R"({"interfaces":[{"can_device":"vcan0","bitrate":1000000,"active":true,"vcan":true}],
                             "current_can_interface":"vcan0","node_id":5,"bitrate":1000000})"));

    // A value the drive refuses fails the apply before its store.
    const json refused = call("devices.applyCANConfiguration", {{"node_id", "5"},
                                                                {"bit_timing", "0"},
                                                                {"rt_activated", "0"},
                                                                {"producer_time", "0"},
                                                                {"can_id_emcy", "133"},
                                                                {"can_id_sync", "128"},
                                                                {"communication_error_code", "-1"},
                                                                {"emergency_error_code", "0"},
                                                                {"emergency_warning_code", "0"}});
    // The message carries the drive's status 7, and error is 1, as for the parse refusals below.
    EXPECT_EQ(refused["message"], "Communication error: Internal error : 7");
    EXPECT_EQ(refused["error"], 1);
}

TEST_F(CanAndConnectionEventsTest, TheCANApplyIsStoredAndKeptAcrossResetAndRestart) {
    ASSERT_TRUE(succeeded(call("devices.applyCANConfiguration", APPLIED_CAN_CONFIGURATION)));
    const json expected = json::parse(R"({"node_id":9,"bit_timing":4,"rt_activated":true,"producer_time":250,
                                          "can_id_emcy":153,"can_id_sync":129,"communication_error_code":1,
                                          "emergency_error_code":2,"emergency_warning_code":0})");
    // The read shows the applied values, and each value also sits in its own dictionary object,
    // listed below.
    EXPECT_EQ(withoutHeader(call("devices.getCANConfiguration")), expected);
    const std::pair<const char*, const char*> objects[] = {
        {"0x20200108", "4"},   {"0x20200208", "9"},   {"0x20200301", "1"},
        {"0x10050020", "129"}, {"0x10170010", "250"}, {"0x10140020", "153"},
        {"0x10290108", "1"},   {"0x10290208", "2"},   {"0x10290308", "0"},
    };
    for (const auto& [address, shown] : objects) {
        EXPECT_EQ(value(address), shown) << address;
    }

    // The session is closed before the restart. The read after it still gives the applied values,
    // so the apply stored them as well as writing the drive.
    client.close();
    EXPECT_EQ(withoutHeader(json::parse(answerAfterRestart("devices.getCANConfiguration"))), expected);
}

TEST_F(CanAndConnectionEventsTest, ASyncProducerSurvivesItsGetApplyRoundTrip) {
    // The SYNC object is set to 0x40000080 directly, and the read reports only 0x80. Applying that
    // read back has to leave the other bits in place, so the object and the next read stay as they
    // were.
    setValue("0x10050020", std::to_string(0x40000080));
    const json read = withoutHeader(call("devices.getCANConfiguration"));
    ASSERT_TRUE(read.contains("can_id_sync")) << read.dump();
    EXPECT_EQ(read["can_id_sync"], 0x80);

    expectSuccess(call("devices.applyCANConfiguration", applyParametersOf(read)));

    EXPECT_EQ(value("0x10050020"), std::to_string(0x40000080)) << "still the SYNC producer, stored";
    EXPECT_EQ(withoutHeader(call("devices.getCANConfiguration")), read);
}

TEST_F(CanAndConnectionEventsTest, ARefusedApplyWritesNothingAndAGoodOneStillSucceeds) {
    const json can = withoutHeader(call("devices.getCANConfiguration"));
    // Settings that differ from the drive's in every value, so that any write would show.
    const auto withValue = [](std::size_t position, const std::string& value) {
        auto parameters = APPLIED_CAN_CONFIGURATION;
        parameters[position].second = value;
        return parameters;
    };
    // Each case changes one field of the applied set by its position. Text the conversion leaves
    // over, even a trailing space, fails with the conversion's name, and a number outside its
    // field's range fails with Value out of range.
    const std::pair<Parameters, std::string> cases[] = {
        {withValue(8, "abc"), "Internal error: stoi"},
        {withValue(2, "yes"), "Internal error: Value out of range : yes"},
        {withValue(5, "129x"), "Internal error: stoul"},
        {withValue(7, "2 "), "Internal error: stoi"},
        {withValue(0, "300"), "Internal error: Value out of range : 300"},
        {withValue(3, "65537"), "Internal error: Value out of range : 65537"},
        {withValue(8, "-2147483649"), "Internal error: Value out of range : -2147483649"},
    };
    for (const auto& [parameters, text] : cases) {
        const json refused = call("devices.applyCANConfiguration", parameters);
        EXPECT_EQ(refused["message"], text);
        EXPECT_EQ(refused["error"], 1) << text;
    }
    // Nothing was written: the read equals the one before, and the heartbeat and node id objects
    // keep their old values although the set differs in every value.
    EXPECT_EQ(withoutHeader(call("devices.getCANConfiguration")), can);
    EXPECT_EQ(value("0x10170010"), "0") << "the producer heartbeat time";
    EXPECT_EQ(value("0x20200208"), "5") << "the node id";

    // The connection apply parses the same way, so 261 is out of range for a node id and 5 with a
    // trailing space is refused.
    EXPECT_EQ(call("devices.applyConnectConfiguration",
                   {{"can_interface", "vcan0"}, {"bitrate", "500000"}, {"node_id", "261"}})["message"],
              "Value out of range : 261");
    EXPECT_EQ(call("devices.applyConnectConfiguration",
                   {{"can_interface", "vcan0"}, {"bitrate", "500000"}, {"node_id", "5 "}})["message"],
              "stoul");
    EXPECT_EQ(call("devices.getConnectConfiguration")["node_id"], 5);
    EXPECT_EQ(value("0x10180120"), "2620") << "the drive still answers at node 5";

    // true is accepted where yes was refused, and the good apply writes the whole set, heartbeat
    // included.
    expectSuccess(call("devices.applyCANConfiguration", withValue(2, "true")));
    EXPECT_EQ(call("devices.getCANConfiguration")["rt_activated"], true);
    EXPECT_EQ(value("0x10170010"), "250") << "the producer heartbeat time";
}

TEST_F(CanAndConnectionEventsTest, TheRTFlagIsOneOrTrueAndZeroOrFalseInAnyCase) {
    auto parameters = applyParametersOf(withoutHeader(call("devices.getCANConfiguration")));
    // TRUE and False set the RT object to 1 and 0, so the words match in any case.
    parameters[2].second = "TRUE";
    expectSuccess(call("devices.applyCANConfiguration", parameters));
    EXPECT_EQ(value("0x20200301"), "1");
    parameters[2].second = "False";
    expectSuccess(call("devices.applyCANConfiguration", parameters));
    EXPECT_EQ(value("0x20200301"), "0");
}

TEST_F(CanAndConnectionEventsTest, TheConnectionApplyConnectsOverTheBundledInterface) {
    // 500000 is asked for, but the read afterwards reports 1000000, the rate listed for vcan0.
    const Parameters bundled = {{"can_interface", "vcan0"}, {"bitrate", "500000"}, {"node_id", "5"}};
    ASSERT_TRUE(succeeded(call("devices.applyConnectConfiguration", bundled)));
    EXPECT_TRUE(service.waitForLine("Connect to node 5\nController is ready!\n", 30s))
        << service.standardOutput();
    const json connection = call("devices.getConnectConfiguration");
    EXPECT_EQ(connection["node_id"], 5);
    EXPECT_EQ(connection["bitrate"], 1000000) << "the listed bit rate is kept";

    // An interface that is not listed and a node with no drive are each refused with their own
    // message. The bundled connection then succeeds again.
    EXPECT_EQ(call("devices.applyConnectConfiguration",
                   {{"can_interface", "can9"}, {"bitrate", "500000"}, {"node_id", "5"}})["message"],
              "CAN device 'can9' not was found");
    EXPECT_EQ(call("devices.applyConnectConfiguration",
                   {{"can_interface", "vcan0"}, {"bitrate", "500000"}, {"node_id", "6"}})["message"],
              "Connection failed");
    ASSERT_TRUE(succeeded(call("devices.applyConnectConfiguration", bundled)));
    EXPECT_EQ(value("0x10180120"), "2620") << "the drive answers again";
}

// The host with two active virtual interfaces; the drive answers on either.
class TwoInterfacesTest : public DriveSession {
protected:
    void SetUp() override {
        // Both interfaces are active with their own rates, and the service starts on vcan0.
        open({{"canInterfaces", "vcan0:1000000:active:virtual,vcan1:500000:active:virtual"}});
    }
};

TEST_F(TwoInterfacesTest, TheConnectionApplyConnectsOverTheInterfaceItNames) {
    EXPECT_EQ(call("devices.getConnectConfiguration")["current_can_interface"], "vcan0");

    // Switching to vcan1 with 1000000 asked for keeps vcan1's listed 500000.
    expectSuccess(call("devices.applyConnectConfiguration",
                       {{"can_interface", "vcan1"}, {"bitrate", "1000000"}, {"node_id", "5"}}));
    const json connection = call("devices.getConnectConfiguration");
    EXPECT_EQ(connection["current_can_interface"], "vcan1") << connection.dump();
    EXPECT_EQ(connection["bitrate"], 500000) << "the listed bit rate is kept";
    EXPECT_EQ(value("0x10180120"), "2620") << "the drive answers over vcan1";

    expectSuccess(call("devices.applyConnectConfiguration",
                       {{"can_interface", "vcan0"}, {"bitrate", "1000000"}, {"node_id", "5"}}));
    EXPECT_EQ(call("devices.getConnectConfiguration")["current_can_interface"], "vcan0");
}

TEST_F(TwoInterfacesTest, AfterAFailedConnectionTheInterfacesAreListedWithNoNodeUntilAConnectionMendsIt) {
    // A connection to node 6 fails but leaves vcan1 current. node_id then reads 0, and reads that
    // need the drive fail with status 2 until a connection to node 5 succeeds.
    EXPECT_EQ(call("devices.applyConnectConfiguration",
                   {{"can_interface", "vcan1"}, {"bitrate", "1000000"}, {"node_id", "6"}})["message"],
              "Connection failed");
    EXPECT_EQ(
        withoutHeader(call("devices.getConnectConfiguration")),
        json::parse(R"({"interfaces":[{"can_device":"vcan0","bitrate":1000000,"active":true,"vcan":true},
                                            {"can_device":"vcan1","bitrate":500000,"active":true,"vcan":true}],
                              "current_can_interface":"vcan1","node_id":0,"bitrate":500000})"));
    EXPECT_EQ(call("devices.getCANConfiguration")["message"], "Internal error : 2");
    EXPECT_EQ(call("canopen.getValue", Parameters{{"address", "0x10180120"}})["message"],
              "Internal error : 2");

    expectSuccess(call("devices.applyConnectConfiguration",
                       {{"can_interface", "vcan1"}, {"bitrate", "1000000"}, {"node_id", "5"}}));
    EXPECT_EQ(call("devices.getConnectConfiguration")["node_id"], 5);
    EXPECT_EQ(call("devices.getCANConfiguration")["node_id"], 5);
    EXPECT_EQ(value("0x10180120"), "2620");
}

// Start-up connects to node 6, where no drive answers; the drive answers at node 5.
class NoDriveAtTheConfiguredNodeTest : public DriveSession {
protected:
    void SetUp() override {
        // This SetUp replaces open. The node id is set to 6 before the service starts, and the
        // client connects only after the log shows the start-up connect failing.
        service.setConfigValue("default", "nodeId", "6");
        startListening();
        ASSERT_TRUE(service.waitForLine("Controller::connect() return error code : 2", 30s))
            << service.standardError();
        ASSERT_TRUE(client.connect("127.0.0.1", port));
    }
};

TEST_F(NoDriveAtTheConfiguredNodeTest, TheInterfacesAreListedWithNoNodeUntilAConnectionMendsIt) {
    // As after a failed apply, node_id reads 0 and the CAN read fails until the connection apply
    // to node 5.
    EXPECT_EQ(
        withoutHeader(call("devices.getConnectConfiguration")),
        json::parse(R"({"interfaces":[{"can_device":"vcan0","bitrate":1000000,"active":true,"vcan":true}],
                             "current_can_interface":"vcan0","node_id":0,"bitrate":1000000})"));
    EXPECT_EQ(call("devices.getCANConfiguration")["message"], "Internal error : 2");

    expectSuccess(call("devices.applyConnectConfiguration",
                       {{"can_interface", "vcan0"}, {"bitrate", "1000000"}, {"node_id", "5"}}));
    EXPECT_EQ(call("devices.getConnectConfiguration")["node_id"], 5);
    EXPECT_EQ(call("devices.getCANConfiguration")["node_id"], 5);
    EXPECT_EQ(value("0x10180120"), "2620");
}

}  // namespace
}  // namespace qor::config_server::test
