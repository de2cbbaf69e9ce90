/*
 * Checks setIniValue against one INI text that holds a comment, a commented-out key and a key
 * written with spaces. Each case writes that text to a fresh temporary file, sets one value, and
 * compares the whole file read back with the expected text.
 */
#include "support/IniFile.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/TempDir.hpp"

namespace qor::config_server::test {
namespace {

TEST(IniFileTest, SetsOneKeyOfOneSection) {
    // The '#nodeId=9' line must stay untouched while the nodeId of [default] changes, and the
    // spaced ' nodeId = 7' still counts as the nodeId of [simulation].
    const std::string original =
        "; drive link\n"
        "[default]\n"
        "nodeId=5\n"
        "#nodeId=9\n"
        "\n"
        "[simulation]\n"
        " nodeId = 7\n";
    // The results show the rules: an existing key is rewritten in place as key=value with its
    // spaces dropped, a new key goes right after nodeId=5 and ahead of the commented line and the
    // blank, and a missing section is appended at the end together with its key.
    const struct {
        const char* section;
        const char* key;
        const char* value;
        const char* result;
    } cases[] = {
        {"default", "nodeId", "6",
         "; drive link\n[default]\nnodeId=6\n#nodeId=9\n\n[simulation]\n nodeId = 7\n"},
        {"simulation", "nodeId", "8",
         "; drive link\n[default]\nnodeId=5\n#nodeId=9\n\n[simulation]\nnodeId=8\n"},
        {"default", "contextId", "12",
         "; drive link\n[default]\nnodeId=5\ncontextId=12\n#nodeId=9\n\n[simulation]\n nodeId = 7\n"},
        {"hardware", "nbPolePair", "4",
         "; drive link\n[default]\nnodeId=5\n#nodeId=9\n\n[simulation]\n nodeId = "
         "7\n[hardware]\nnbPolePair=4\n"},
    };
    for (const auto& c : cases) {
        // Each case gets a new folder, so it starts from the original text rather than from the
        // file the case before left.
        const TempDir folder;
        const auto file = folder.path() / "drive_config.ini";
        std::ofstream(file) << original;
        setIniValue(file, c.section, c.key, c.value);
        std::ostringstream content;
        content << std::ifstream(file).rdbuf();
        EXPECT_EQ(content.str(), c.result) << c.section << " " << c.key;
    }
}

}  // namespace
}  // namespace qor::config_server::test
