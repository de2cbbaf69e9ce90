/*
 * Checks PDO elements in both directions. PDOsConfiguration is written as the header text plus a
 * pdos object wrapping the list, and readListParameter<PDO> reads a list of objects with name,
 * params and mapping. Each read failure must name list, then the nested member, then the field at
 * fault. A can_id of 70000 fails as out of uint16 and a transmission_type of 256 as out of uint8,
 * while negative, fractional or quoted numbers fail as not uint32. The last test shows that nb is
 * read as given, not checked against the item count, and that the first of two duplicate keys
 * wins.
 */
#include "msg/PDO.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHeader.hpp"
#include "json/Document.hpp"
#include "msg/ListParameter.hpp"
#include "support/JsonErrorText.hpp"

namespace {

using namespace qor::msg::config_server;

const std::string kParams =
    R"({"enable":true,"can_id":385,"transmission_type":254,"inhibit_time":0,"event_timer":100})";
const std::string kMapping = R"({"nb":1,"items":[1614741536]})";

// Builds a one-element list named TPDO_1 from a params text and a mapping text, so each case can
// swap in one faulty part.
std::string pdo(const std::string& params, const std::string& mapping) {
    return R"({"list":[{"name":"TPDO_1","params":)" + params + R"(,"mapping":)" + mapping + "}]}";
}

// The kParams text with only can_id replaced.
std::string withCanId(const std::string& canId) {
    return R"({"enable":true,"can_id":)" + canId +
           R"(,"transmission_type":254,"inhibit_time":0,"event_timer":100})";
}

TEST(PDOTest, WritesParamsThenMappingWithUnsignedItems) {
    // 2684354568 is above the int32 maximum 2147483647, so seeing it unsigned in the output shows
    // that items are written as uint32. nb 3 with only two items shows that the count is not
    // checked on write.
    const PDO tpdo{"TPDO_1", {true, 385, 254, 0, 100}, {3, {2684354568u, 1614741536}}};
    EXPECT_EQ(
        json_dto::to_json(PDOsConfiguration{testHeader("devices.getPDOsConfiguration"), {tpdo}}),
        testHeaderText("devices.getPDOsConfiguration") +
            R"(,"pdos":{"list":[{"name":"TPDO_1","params":{"enable":true,"can_id":385,"transmission_type":254,)"
            R"("inhibit_time":0,"event_timer":100},"mapping":{"nb":3,"items":[2684354568,1614741536]}}]}})");
    EXPECT_EQ(json_dto::to_json(PDOsConfiguration{testHeader("devices.getPDOsConfiguration"), {}}),
              testHeaderText("devices.getPDOsConfiguration") + R"(,"pdos":{"list":[]}})");
}

struct FailureCase {
    std::string text;
    std::string expected;
};

TEST(PDOTest, ElementFaultsNameListThenTheMemberPath) {
    // Shared prefix: each can_id fault is reported under list, then params, then can_id.
    const std::string canId =
        R"(error reading field "list": error reading field "params": error reading field "can_id": )";
    // The error chain carries no array index; it goes straight from list to the member of the
    // element.
    const std::vector<FailureCase> cases = {
        {pdo(withCanId("70000"), kMapping), canId + "value is out of uint16: 70000"},
        {pdo(withCanId("-1"), kMapping), canId + "value is not std::uint32_t"},
        {pdo(withCanId("1.0"), kMapping), canId + "value is not std::uint32_t"},
        {pdo(withCanId(R"("0x181")"), kMapping), canId + "value is not std::uint32_t"},
        {pdo(R"({"enable":true,"can_id":385,"transmission_type":256,"inhibit_time":0,"event_timer":100})",
             kMapping),
         R"(error reading field "list": error reading field "params": error reading field "transmission_type": value is out of uint8: 256)"},
        {pdo(R"({"enable":1,"can_id":385,"transmission_type":254,"inhibit_time":0,"event_timer":100})",
             kMapping),
         R"(error reading field "list": error reading field "params": error reading field "enable": value is not bool)"},
        {R"({"list":[{"name":"TPDO_1","params":)" + kParams + "}]}",
         R"(error reading field "list": error reading field "mapping": mandatory field doesn't exist)"},
        {pdo(kParams, R"({"nb":2,"items":[1,"2"]})"),
         R"(error reading field "list": error reading field "mapping": error reading field "items": value is not std::uint32_t)"},
        {pdo(kParams, R"({"nb":2,"items":[1,4294967296]})"),
         R"(error reading field "list": error reading field "mapping": error reading field "items": value is not std::uint32_t)"},
        {pdo(kParams, R"({"nb":1,"items":{}})"),
         R"(error reading field "list": error reading field "mapping": error reading field "items": value is not an array)"},
        {R"({"list":[5]})",
         R"(error reading field "list": error reading field "name": unable to extract field "name": parent json type must be object)"},
        {R"({"list":[{"name":"TPDO_1","params":)" + kParams + R"(,"mapping":[]}]})",
         R"(error reading field "list": error reading field "mapping": error reading field "nb": unable to extract field "nb": parent json type must be object)"},
    };
    for (const FailureCase& c : cases) {
        EXPECT_EQ(errorText([&] { readListParameter<PDO>(c.text); }), c.expected) << c.text;
    }
}

TEST(PDOTest, CarriesNbAsGivenAndTakesTheFirstOfDuplicateNames) {
    // mapping comes before name in the text, and name appears twice. RPDO_2, the first one, is
    // kept, and nb 3 stays alongside an empty items list.
    const std::vector<PDO> list = readListParameter<PDO>(
        R"({"list":[{"name":"RPDO_2","mapping":{"items":[],"nb":3},"name":"RPDO_3","params":)" + kParams +
        "}]}");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "RPDO_2");
    EXPECT_EQ(list[0].mapping.nb, 3);
    EXPECT_TRUE(list[0].mapping.items.empty());
    EXPECT_TRUE(list[0].params.enable);
    EXPECT_EQ(list[0].params.can_id, 385);
    EXPECT_EQ(list[0].params.transmission_type, 254);
    EXPECT_EQ(list[0].params.event_timer, 100);
}

}  // namespace
