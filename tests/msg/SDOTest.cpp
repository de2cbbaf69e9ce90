/*
 * Checks SDO elements in both directions. SDOsConfiguration writes the header text and an sdos
 * object wrapping the list. readListParameter<SDO> reads each element's name and a params object
 * of two CAN ids that must fit in uint16. Failures name list, then the member, then the field, and
 * duplicate keys resolve to the first occurrence whatever the key order.
 */
#include "msg/SDO.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHeader.hpp"
#include "json/Document.hpp"
#include "msg/ListParameter.hpp"
#include "support/JsonErrorText.hpp"

namespace {

using namespace qor::msg::config_server;

// 65535 and 0 are the two ends of the uint16 range each id is written with.
TEST(SDOTest, WritesTheListInsideAListObject) {
    EXPECT_EQ(
        json_dto::to_json(SDOsConfiguration{testHeader("devices.getSDOsConfiguration"),
                                            {{"SDO_1", {1537, 1409}}, {"SDO_2", {65535, 0}}}}),
        testHeaderText("devices.getSDOsConfiguration") +
            R"(,"sdos":{"list":[{"name":"SDO_1","params":{"can_id_client_server":1537,"can_id_server_client":1409}},)"
            R"({"name":"SDO_2","params":{"can_id_client_server":65535,"can_id_server_client":0}}]}})");
    EXPECT_EQ(json_dto::to_json(SDOsConfiguration{testHeader("devices.getSDOsConfiguration"), {}}),
              testHeaderText("devices.getSDOsConfiguration") + R"(,"sdos":{"list":[]}})");
}

struct FailureCase {
    // Only the element text; the loop wraps it in {"list":[...]} before reading.
    std::string element;
    std::string expected;
};

TEST(SDOTest, ElementFaultsNameListThenTheMemberPath) {
    // A non-object element is reported at name, the field that appears first in the chain. A
    // params that is an array is reported at its first id, can_id_client_server.
    const std::vector<FailureCase> cases = {
        {"7",
         R"(error reading field "list": error reading field "name": unable to extract field "name": parent json type must be object)"},
        {R"({"params":{}})",
         R"(error reading field "list": error reading field "name": mandatory field doesn't exist)"},
        {R"({"name":"SDO_1"})",
         R"(error reading field "list": error reading field "params": mandatory field doesn't exist)"},
        {R"({"name":"SDO_1","params":[]})",
         R"(error reading field "list": error reading field "params": error reading field "can_id_client_server": unable to extract field "can_id_client_server": parent json type must be object)"},
        {R"({"name":"SDO_1","params":{"can_id_client_server":65536,"can_id_server_client":1}})",
         R"(error reading field "list": error reading field "params": error reading field "can_id_client_server": value is out of uint16: 65536)"},
        {R"({"name":"SDO_1","params":{"can_id_client_server":1}})",
         R"(error reading field "list": error reading field "params": error reading field "can_id_server_client": mandatory field doesn't exist)"},
    };
    for (const FailureCase& c : cases) {
        EXPECT_EQ(errorText([&] { readListParameter<SDO>(R"({"list":[)" + c.element + "]}"); }), c.expected)
            << c.element;
    }
}

TEST(SDOTest, FirstOfDuplicateKeysCountsInAnyKeyOrder) {
    // params comes before name and holds its keys in reverse order. The values still land by key,
    // and the first name, SDO_3, wins.
    const std::vector<SDO> list = readListParameter<SDO>(
        R"({"list":[{"params":{"can_id_server_client":2,"can_id_client_server":1},"name":"SDO_3","name":"SDO_4"}]})");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "SDO_3");
    EXPECT_EQ(list[0].params.can_id_client_server, 1);
    EXPECT_EQ(list[0].params.can_id_server_client, 2);
}

}  // namespace
