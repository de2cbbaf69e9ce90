#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "e2e/CanSettings.hpp"
#include "e2e/DcfText.hpp"
#include "e2e/DriveSession.hpp"

namespace qor::config_server::test {
namespace {

using nlohmann::json;

class ConfigurationFileEventsTest : public DriveSession {
protected:
    void SetUp() override { open(); }

    std::string exported() {
        const json feedback = call("devices.exportConfiguration",
                                   {{"caller_name", "line tool"}, {"output_file_name", "line_7.dcf"}});
        EXPECT_TRUE(succeeded(feedback)) << feedback.dump();
        return decoded(feedback["message"]);
    }
};

TEST_F(ConfigurationFileEventsTest, AnExportHoldsTheAppliedValues) {
    ASSERT_TRUE(succeeded(call("devices.applyCANConfiguration", APPLIED_CAN_CONFIGURATION)));
    const std::string dcf = exported();
    EXPECT_NE(dcf.find("[DeviceComissioning]\nNodeId=5\nNodeName=line_7\nBaudrate=1000\n"), std::string::npos)
        << dcf.substr(0, 600);
    EXPECT_NE(dcf.find("ModifiedBy=line tool\n"), std::string::npos);
    const std::pair<const char*, const char*> values[] = {
        {"2020sub1", "0x4"}, {"2020sub2", "0x9"}, {"2020sub3", "1"},   {"1005", "0x81"},    {"1017", "0xFA"},
        {"1014", "0x99"},    {"1029sub1", "0x1"}, {"1029sub2", "0x2"}, {"1029sub3", "0x0"},
    };
    for (const auto& [section, value] : values) {
        EXPECT_EQ(parameterValue(dcf, section), value) << section;
    }
}

TEST_F(ConfigurationFileEventsTest, AnImportOfAModifiedDCFChangesTheDrive) {
    std::string dcf = withParameterValue(exported(), "1017", "500");
    dcf = withParameterValue(dcf, "1029sub2", "2");
    ASSERT_TRUE(succeeded(call("devices.importConfiguration", {{"dcf_file", encoded(dcf)}})));
    const json can = call("devices.getCANConfiguration");
    EXPECT_EQ(can["producer_time"], 500);
    EXPECT_EQ(can["emergency_error_code"], 2);
    EXPECT_EQ(value("0x10170010"), "500");
    EXPECT_EQ(parameterValue(exported(), "1017"), "0x1F4");
}

// The Base64 texts of two parts of the file joined, and the refusal of the first character after the
// first one's pads. The first part ends inside the value of 0x2100 sub-index 1, 0x3E8, so that a
// decoder stopping at the pads would load a cut value such as 0x3E.
std::pair<std::string, std::string> joinedInsideAValue(const std::string& dcf) {
    const auto [at, length] = parameterValueAt(dcf, "2100sub1");
    EXPECT_EQ(dcf.substr(at, length), "0x3E8");
    auto cut = at + length - 1;
    while (cut % 3 == 0) {
        --cut;
    }
    const std::string second = encoded(dcf.substr(cut));
    const auto c = static_cast<unsigned char>(second[0]);
    return {encoded(dcf.substr(0, cut)) + second,
            fmt::format("Parsing error: Invalid Base64 character: {} (0x{:02x})", c, c)};
}

TEST_F(ConfigurationFileEventsTest, AnImportOfGarbageChangesNothing) {
    const std::string before = exported();
    // Ends with a pad, then a tail that a decoder stopping at the pad would not look at.
    std::string changed = withParameterValue(before, "1017", "500");
    while (changed.size() % 3 == 0) {
        changed += '\n';
    }
    const std::pair<std::string, std::string> imports[] = {
        {"Zm9v*", "Parsing error: Invalid Base64 character: 42 (0x2a)"},
        joinedInsideAValue(before),
        {encoded(changed) + "\nQUJD", "Parsing error: Invalid Base64 character: 81 (0x51)"},
        {encoded("not a configuration file\n"), "Communication error: Internal error : 5"},
        {"", "Communication error: Internal error : 5"},
        {encoded(withParameterValue(before, "1017", "500") + "[9000]\nDataType=0x0007\nAccessType=rw\n"
                                                             "ParameterValue=1\n"),
         "Communication error: Internal error : 3"},
    };
    for (const auto& [text, failure] : imports) {
        const json feedback = call("devices.importConfiguration", {{"dcf_file", text}});
        EXPECT_EQ(feedback["message"], failure);
        EXPECT_EQ(feedback["error"], 1);
    }
    EXPECT_EQ(exported(), before);
}

// A file written by a Latin-1 tool: its text reaches the client as the same characters in UTF-8.
TEST_F(ConfigurationFileEventsTest, AnImportedLatin1TextIsAnsweredAsUTF8) {
    const std::string dcf = withParameterValue(exported(), "2035", "Caf\xE9 \xB5-drive");
    ASSERT_TRUE(succeeded(call("devices.importConfiguration", {{"dcf_file", encoded(dcf)}})));
    EXPECT_EQ(value("0x20350000"), "Caf\xC3\xA9 \xC2\xB5-drive");
    EXPECT_EQ(value("0x20350000"), "Caf\xC3\xA9 \xC2\xB5-drive") << "the connection stays open";
}

}  // namespace
}  // namespace qor::config_server::test
