/*
 * Checks how SRDO lists go to and from JSON. A SRDOsConfiguration reply is written with
 * json_dto::to_json after the shared test header, and "list" text is read back with
 * readListParameter<SRDO>. Faulty input is read inside errorText, whose string must name the path
 * from "list" through "params" or "mapping" down to the failing member. The helpers build that
 * text from one valid params object and change one piece at a time, so each case isolates a single
 * fault.
 */
#include "msg/SRDO.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHeader.hpp"
#include "json/Document.hpp"
#include "msg/ListParameter.hpp"
#include "support/JsonErrorText.hpp"

namespace {

using namespace qor::msg::config_server;

// A params object that reads without error; most failure cases start from it.
const std::string kParams =
    R"({"valid":true,"direction":1,"sct":25,"srvt":20,"transmission_type":254,"can_id1":255,"can_id2":256})";
const std::string kEntry = R"({"name":"CAN_1","address":1713373448,"category":"SCW","nb":1,"items":[7]})";

// Builds a one-element list. The name is pasted in raw, so callers pass the quotes themselves;
// this lets a case supply a number such as 1 as the name.
std::string srdo(const std::string& name, const std::string& params, const std::string& mapping) {
    return R"({"list":[{"name":)" + name + R"(,"params":)" + params + R"(,"mapping":)" + mapping + "}]}";
}

std::string withParam(const std::string& key, const std::string& value) {
    std::string params = kParams;
    // Start of the old value: the needle "key": is key.size()+3 characters long, so for "srvt" the
    // index lands just past the colon, on the 2 of 20.
    const std::size_t at = params.find("\"" + key + "\":") + key.size() + 3;
    // The old value runs up to the next comma or closing brace, so withParam("srvt", "256") swaps
    // 20 for 256 and keeps every other field.
    return params.replace(at, params.find_first_of(",}", at) - at, value);
}

TEST(SRDOTest, WritesNameParamsAndMappingEntriesInOrder) {
    // The first mapping entry's hex address 0x66200108 is written back in decimal as 1713373448.
    const SRDO srdo{"SRDO_1",
                    {true, 1, 25, 20, 254, 255, 256},
                    {{"CAN_1", 0x66200108, "SCW", 2, {1, 2}}, {"-", 0, "PDO", 0, {}}}};
    // The value-initialised second element shows the defaults the writer emits: an empty name,
    // false, zeros and an empty mapping array.
    EXPECT_EQ(
        json_dto::to_json(SRDOsConfiguration{testHeader("devices.getSRDOsConfiguration"), {srdo, {}}}),
        testHeaderText("devices.getSRDOsConfiguration") +
            R"(,"srdos":{"list":[{"name":"SRDO_1","params":{"valid":true,"direction":1,"sct":25,"srvt":20,)"
            R"("transmission_type":254,"can_id1":255,"can_id2":256},"mapping":[)"
            R"({"name":"CAN_1","address":1713373448,"category":"SCW","nb":2,"items":[1,2]},)"
            R"({"name":"-","address":0,"category":"PDO","nb":0,"items":[]}]},)"
            R"({"name":"","params":{"valid":false,"direction":0,"sct":0,"srvt":0,"transmission_type":0,)"
            R"("can_id1":0,"can_id2":0},"mapping":[]}]}})");
    // An empty list still writes the "srdos" object, with an empty "list" array.
    EXPECT_EQ(json_dto::to_json(SRDOsConfiguration{testHeader("devices.getSRDOsConfiguration"), {}}),
              testHeaderText("devices.getSRDOsConfiguration") + R"(,"srdos":{"list":[]}})");
}

struct FailureCase {
    std::string text;
    std::string expected;
};

TEST(SRDOTest, ElementFaultsNameListThenTheMemberPath) {
    const std::string params = R"(error reading field "list": error reading field "params": )";
    const std::string mapping = R"(error reading field "list": error reading field "mapping": )";
    // Members are read in the order name, params, mapping, and params in its declared order. Where
    // several faults exist, the first one in that order is reported: a bad name hides bad params,
    // and direction -1 is reported before can_id2 -1.
    const std::vector<FailureCase> cases = {
        {srdo(R"("SRDO_1")", kParams,
              R"([{"name":"CAN_1","address":"0x66200108","category":"SCW","nb":1,"items":[7]}])"),
         mapping + R"(error reading field "address": value is not std::uint32_t)"},
        {srdo(R"("SRDO_1")", withParam("srvt", "256"), "[]"),
         params + R"(error reading field "srvt": value is out of uint8: 256)"},
        {srdo(R"("SRDO_1")", withParam("can_id1", "65536"), "[]"),
         params + R"(error reading field "can_id1": value is out of uint16: 65536)"},
        {srdo(R"("SRDO_1")", withParam("valid", "1"), "[]"),
         params + R"(error reading field "valid": value is not bool)"},
        {srdo(R"("SRDO_1")", "3", "[]"),
         params +
             R"(error reading field "valid": unable to extract field "valid": parent json type must be object)"},
        {srdo(R"("SRDO_1")", "null", "[]"), params + "non nullable field is null"},
        {srdo(R"("SRDO_1")", kParams, "{}"), mapping + "value is not an array"},
        {R"({"list":[{"name":"SRDO_1","params":)" + kParams + "}]}",
         mapping + "mandatory field doesn't exist"},
        {srdo(R"("SRDO_1")", kParams,
              R"([{"name":"CAN_1","address":1,"category":"SCW","nb":300,"items":[]}])"),
         mapping + R"(error reading field "nb": value is out of uint8: 300)"},
        {srdo(R"("SRDO_1")", kParams,
              R"([{"name":"CAN_1","address":1,"category":"SCW","nb":2,"items":[1,"2"]}])"),
         mapping + R"(error reading field "items": value is not std::uint32_t)"},
        {srdo(R"("SRDO_1")", kParams, "[1]"),
         mapping +
             R"(error reading field "name": unable to extract field "name": parent json type must be object)"},
        {srdo("1", "3", "{}"),
         R"(error reading field "list": error reading field "name": value is not std::string)"},
        {srdo(
             R"("SRDO_1")",
             R"({"valid":true,"direction":-1,"sct":25,"srvt":20,"transmission_type":254,"can_id1":255,"can_id2":-1})",
             "[]"),
         params + R"(error reading field "direction": value is not std::uint32_t)"},
        {srdo(R"("SRDO_1")", "3", "{}"),
         params +
             R"(error reading field "valid": unable to extract field "valid": parent json type must be object)"},
    };
    // Each case is labelled with its input text, so a failure shows which text broke.
    for (const FailureCase& c : cases) {
        EXPECT_EQ(errorText([&] { readListParameter<SRDO>(c.text); }), c.expected) << c.text;
    }
}

// sct accepts 256 where srvt rejects it as out of uint8, so the two fields differ in width.
// Unknown keys such as "extra" are skipped, and nb 3 is not checked against eight items.
TEST(SRDOTest, ReadsParamsInAnyKeyOrderAndChecksNothingElse) {
    const std::vector<SRDO> list = readListParameter<SRDO>(srdo(
        R"("X")",
        R"({"can_id2":2,"extra":0,"can_id1":1,"transmission_type":3,"srvt":4,"sct":256,"direction":2,"valid":false})",
        R"([{"name":"?","address":4294967295,"category":"any","nb":3,"items":[1,2,3,4,5,6,7,8]}])"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "X");
    EXPECT_FALSE(list[0].params.valid);
    EXPECT_EQ(list[0].params.direction, 2);
    EXPECT_EQ(list[0].params.sct, 256);
    EXPECT_EQ(list[0].params.srvt, 4);
    EXPECT_EQ(list[0].params.transmission_type, 3);
    EXPECT_EQ(list[0].params.can_id1, 1);
    EXPECT_EQ(list[0].params.can_id2, 2);
    ASSERT_EQ(list[0].mapping.size(), 1u);
    // The largest uint32 value, 4294967295, reads as an address without loss.
    EXPECT_EQ(list[0].mapping[0].address, 4294967295u);
    EXPECT_EQ(list[0].mapping[0].category, "any");
    EXPECT_EQ(list[0].mapping[0].nb, 3);
    EXPECT_EQ(list[0].mapping[0].items.size(), 8u);
}

}  // namespace
