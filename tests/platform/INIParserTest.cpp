/*
 * Checks INIParserClass, which reads INI text from a stream into sections of key/value pairs kept
 * in file order, and the typed getters that look up a key in a named section. Section and key
 * names match without regard to case, and the first spelling and first value win. A failed parse
 * or conversion leaves earlier content and caller values as they were. parse's second argument
 * decides whether content already held is dropped first.
 */
#include "qor/tools/INIParser.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace qor::tools {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Parses text into a fresh parser with clearing on, and fails the current test, labelled with the
// text, if parse rejects it.
INIParserClass parsed(const std::string& text) {
    INIParserClass parser;
    std::istringstream stream(text);
    EXPECT_TRUE(parser.parse(stream, true)) << text;
    return parser;
}

TEST(INIParserTest, ReadsSectionsAndEntriesInFileOrder) {
    // Lines may end in CRLF or LF, keys and values lose surrounding blanks and tabs, and lines
    // starting with ; or # are skipped, so the commented-out StorageLocation key never exists.
    const auto parser = parsed(
        "; leading comment\r\n"
        "[1018]\r\n"
        "ParameterName = Identity Object \r\n"
        "\tSubNumber=5\r\n"
        "\r\n"
        "#another comment\r\n"
        "[1018sub1]\n"
        ";StorageLocation=RAM\n"
        "DefaultValue=\n");
    EXPECT_EQ(parser.getSections(), (std::vector<std::string>{"1018", "1018sub1"}));
    EXPECT_EQ(parser.getEntries("1018"), (Entries{{"ParameterName", "Identity Object"}, {"SubNumber", "5"}}));
    EXPECT_EQ(parser.getEntries("1018sub1"), (Entries{{"DefaultValue", ""}}));
    std::string value = "untouched";
    // A key with nothing after = exists with an empty value, so getString succeeds and overwrites
    // "untouched" with "".
    EXPECT_TRUE(parser.getString("DefaultValue", value, "1018sub1"));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(parser.getString("StorageLocation", value, "1018sub1"));
    EXPECT_TRUE(parser.getEntries("missing").empty());
}

TEST(INIParserTest, NamesCompareWithoutCaseAndKeepTheirSpelling) {
    // [3010sub0] repeats the first section in another case. Its entries join that section: nodeid
    // is dropped as a repeat of NodeID, and ParameterName is added.
    const auto parser = parsed(
        "[3010Sub0]\nNodeID=5\nNodeId=6\n"
        "[DeviceComissioning]\nBaudrate=500\n"
        "[3010sub0]\nnodeid=7\nParameterName=Later\n");
    EXPECT_TRUE(parser.hasSection("3010SUB0"));
    EXPECT_FALSE(parser.hasSection("3010sub1"));
    EXPECT_EQ(parser.getSections(), (std::vector<std::string>{"3010Sub0", "DeviceComissioning"}));
    int value = 0;
    EXPECT_TRUE(parser.getInteger("NODEID", value, "3010sub0"));
    EXPECT_EQ(value, 5);  // a repeated key keeps the first value
    EXPECT_TRUE(parser.getInteger("BaudRate", value, "devicecomissioning"));
    EXPECT_EQ(value, 500);
    EXPECT_EQ(parser.getEntries("3010sub0"), (Entries{{"NodeID", "5"}, {"ParameterName", "Later"}}));
}

TEST(INIParserTest, RejectsMalformedText) {
    const std::vector<std::string> texts = {
        "[default]\njust words\n",  // neither header nor key line
        "[default\nkey=1\n",        // unterminated header
        "[\n",                      // a lone bracket
        "key=1\n[default]\n",       // key before any section
        "[default] trailing\n",     // text after the header
    };
    for (const auto& text : texts) {
        INIParserClass parser;
        std::istringstream stream(text);
        EXPECT_FALSE(parser.parse(stream, true)) << text;
        EXPECT_TRUE(parser.getSections().empty()) << text;
    }
}

TEST(INIParserTest, ClearDecidesWhetherEarlierContentStays) {
    INIParserClass parser;
    std::istringstream first("[a]\nx=1\n");
    ASSERT_TRUE(parser.parse(first, true));

    std::istringstream more("[b]\ny=2\n[A]\nx=9\nz=3\n");
    // With clearing off, sections merge: [A] adds z to the existing a, but its x=9 is dropped
    // because x already exists.
    ASSERT_TRUE(parser.parse(more, false));
    EXPECT_EQ(parser.getSections(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(parser.getEntries("a"), (Entries{{"x", "1"}, {"z", "3"}}));

    std::istringstream rejected("[c]\nbroken\n");
    // A rejected parse without clearing keeps the earlier content and nothing of its own [c]
    // section.
    EXPECT_FALSE(parser.parse(rejected, false));
    EXPECT_EQ(parser.getSections(), (std::vector<std::string>{"a", "b"}));

    std::istringstream replacement("[c]\nw=4\n");
    ASSERT_TRUE(parser.parse(replacement, true));
    EXPECT_EQ(parser.getSections(), (std::vector<std::string>{"c"}));
}

TEST(INIParserTest, IntegerConversion) {
    struct Case {
        std::string text;
        bool converts;
        int value;
    };
    // Integers may be decimal, signed, 0x hexadecimal with an optional sign, or octal with a
    // leading 0, so 012 gives 10 and 08 fails. The value must fit an int: 2147483648 and
    // 0x80000000 fail while -2147483648 reads. Trailing text, a fraction or a bare 0x fails.
    const std::vector<Case> cases = {
        {"42", true, 42},
        {"-17", true, -17},
        {"+8", true, 8},
        {"0x1A", true, 26},
        {"-0x7f", true, -127},
        {"012", true, 10},
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"0x80000000", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"12abc", false, 0},
        {"1.5", false, 0},
        {"08", false, 0},
        {"0x", false, 0},
        {"$NODEID+0x180", false, 0},
        {"1 2", false, 0},
    };
    for (const auto& c : cases) {
        const auto parser = parsed("[s]\nk=" + c.text + "\n");
        int value = -99;
        EXPECT_EQ(parser.getInteger("k", value, "s"), c.converts) << c.text;
        // A failed conversion leaves -99 in place.
        EXPECT_EQ(value, c.converts ? c.value : -99) << c.text;
    }
}

TEST(INIParserTest, BooleanConversion) {
    struct Case {
        std::string text;
        bool converts;
        bool value;
    };
    // Booleans accept true or false in any case, and 1 or 0; yes, empty and 2 fail and leave the
    // value.
    const std::vector<Case> cases = {
        {"true", true, true}, {"TRUE", true, true},  {"1", true, true},  {"False", true, false},
        {"0", true, false},   {"yes", false, false}, {"", false, false}, {"2", false, false},
    };
    for (const auto& c : cases) {
        const auto parser = parsed("[s]\nk=" + c.text + "\n");
        // Starting from the opposite of the expected value proves that a successful read really
        // writes.
        bool value = !c.value;
        EXPECT_EQ(parser.getBoolean("k", value, "s"), c.converts) << c.text;
        EXPECT_EQ(value, c.converts ? c.value : !c.value) << c.text;
    }
}

TEST(INIParserTest, MissingSectionOrKeyLeavesValueUntouched) {
    const auto parser = parsed("[default]\nnodeId=5\n");
    int number = -1;
    std::string text = "keep";
    bool flag = true;
    EXPECT_FALSE(parser.getInteger("nodeId", number, "other"));
    EXPECT_FALSE(parser.getInteger("coreNodeId", number, "default"));
    EXPECT_FALSE(parser.getString("canDevice", text, "default"));
    EXPECT_FALSE(parser.getBoolean("coreNodeIsMaster", flag, "default"));
    EXPECT_EQ(number, -1);
    EXPECT_EQ(text, "keep");
    EXPECT_TRUE(flag);
}

// instance returns the same object on every call.
TEST(INIParserTest, InstanceIsOneProcessWideParser) {
    EXPECT_EQ(&INIParser::instance(), &INIParser::instance());
}

}  // namespace
}  // namespace qor::tools
