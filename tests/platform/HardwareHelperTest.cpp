/*
 * Checks HardwareHelper reading drive_config.ini files written into a TempDir. init reads
 * [default] and takes HWConfigurationEntry as the name of the section to use.
 * getHWConfigurationMember then converts members of that section into an int or a double. Results
 * are codes: 1 for success, 3 for a missing entry, section or member, 4 for a value that does not
 * convert, and 5 when the file cannot be read or parsed.
 */
#include "qor/tools/HardwareHelper.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "support/TempDir.hpp"

namespace qor::tools {
namespace {

using config_server::test::TempDir;

class HardwareHelperTest : public testing::Test {
protected:
    // Every call rewrites the same file, so each init sees only the text passed in.
    int init(const std::string& text) { return m_helper.init(m_dir.write("drive_config.ini", text)); }

    TempDir m_dir;
    HardwareHelper m_helper{12};
};

// The section is named in lower case while HWConfigurationEntry gives RVQ-48, and init still finds
// it because section names compare without case. The bad and word members are there to fail
// conversion.
const std::string kConfig =
    "[default]\nHWConfigurationEntry=RVQ-48\n"
    "[rvq-48]\nnbStepRevolutionElec=0x20\nnbPolePair=4\nreduction=12.5\ndiameter=0.125\n"
    "bad=1,5\nword=four\n";

TEST_F(HardwareHelperTest, ReadsTheNamedSection) {
    ASSERT_EQ(init(kConfig), HardwareHelper::STATUS_OK);
    int steps = 0;
    int poles = 0;
    double reduction = 0.0;
    double diameter = 0.0;
    EXPECT_EQ(m_helper.getHWConfigurationMember("nbStepRevolutionElec", steps), 1);
    EXPECT_EQ(m_helper.getHWConfigurationMember("nbPolePair", poles), 1);
    EXPECT_EQ(m_helper.getHWConfigurationMember("reduction", reduction), 1);
    EXPECT_EQ(m_helper.getHWConfigurationMember("diameter", diameter), 1);
    // 0x20 is read as hexadecimal, giving 32.
    EXPECT_EQ(steps, 32);
    EXPECT_EQ(poles, 4);
    EXPECT_DOUBLE_EQ(reduction, 12.5);
    EXPECT_DOUBLE_EQ(diameter, 0.125);
}

TEST_F(HardwareHelperTest, MemberFailuresLeaveTheValue) {
    // This is the same success result that the first test names STATUS_OK.
    ASSERT_EQ(init(kConfig), 1);
    struct Case {
        std::string name;
        int intResult;
        int doubleResult;
    };
    const std::vector<Case> cases = {
        {"missing", 3, 3},
        {"reduction", 4, 1},  // 12.5 is no integer
        {"bad", 4, 4},
        {"word", 4, 4},
    };
    for (const auto& c : cases) {
        int number = -7;
        double real = -7.0;
        EXPECT_EQ(m_helper.getHWConfigurationMember(c.name, number), c.intResult) << c.name;
        EXPECT_EQ(m_helper.getHWConfigurationMember(c.name, real), c.doubleResult) << c.name;
        // No failed conversion writes the int. The double is checked only where its read failed,
        // since reduction does convert, to 12.5.
        EXPECT_EQ(number, -7) << c.name;
        if (c.doubleResult != 1) {
            EXPECT_EQ(real, -7.0) << c.name;
        }
    }
}

TEST_F(HardwareHelperTest, InitFailures) {
    struct Case {
        std::string text;
        int result;
    };
    const std::vector<Case> cases = {
        {"[default]\nnodeId=5\n[RVQ-48]\nnbPolePair=4\n", 3},  // no HWConfigurationEntry
        {"[default]\nHWConfigurationEntry=RVQ-99\n[RVQ-48]\nnbPolePair=4\n", 3},
        {"[other]\nHWConfigurationEntry=RVQ-48\n[RVQ-48]\nnbPolePair=4\n", 3},
        {"[default\n", 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(init(c.text), c.result) << c.text;
        int poles = -1;
        // A failed init leaves no section selected, so a member read afterwards reports 3 and
        // leaves its value.
        EXPECT_EQ(m_helper.getHWConfigurationMember("nbPolePair", poles), 3) << c.text;
        EXPECT_EQ(poles, -1);
    }
    // A file that does not exist reports 5, the same code as unparseable text.
    EXPECT_EQ(m_helper.init((m_dir.path() / "absent.ini").string()), 5);
}

// Parsing other text into the process-wide INIParser before init neither changes what init reads
// nor receives its sections, so the helper holds a parser of its own.
TEST_F(HardwareHelperTest, KeepsItsOwnParser) {
    std::istringstream other("[default]\nHWConfigurationEntry=elsewhere\n");
    ASSERT_TRUE(INIParser::instance().parse(other, true));
    ASSERT_EQ(init(kConfig), 1);
    EXPECT_FALSE(INIParser::instance().hasSection("RVQ-48"));
    int poles = 0;
    EXPECT_EQ(m_helper.getHWConfigurationMember("nbPolePair", poles), 1);
}

}  // namespace
}  // namespace qor::tools
