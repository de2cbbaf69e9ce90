/*
 * Checks File::expandTilde with HOME set through ScopedEnv. Only a leading ~, alone or followed by
 * a slash, becomes HOME; ~user forms and inner tildes stay as written, and an empty path stays
 * empty.
 */
#include "qor/tools/File.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/ScopedEnv.hpp"

namespace qor::tools {
namespace {

TEST(FileTest, ExpandsOnlyALeadingTilde) {
    const ScopedEnv home("HOME", "/home/op");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"~", "/home/op"},
        {"~/drive_config.ini", "/home/op/drive_config.ini"},
        {"~/conf/drive.eds", "/home/op/conf/drive.eds"},
        {"~other/drive.eds", "~other/drive.eds"},
        {"conf/~/drive.eds", "conf/~/drive.eds"},
        {"/etc/drive_config.ini", "/etc/drive_config.ini"},
        {"", ""},
    };
    for (const auto& [path, expanded] : cases) {
        EXPECT_EQ(File::expandTilde(path), expanded) << path;
    }
}

TEST(FileTest, KeepsThePathWithoutHome) {
    // With HOME unset, the tilde is kept as written.
    const ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(File::expandTilde("~/drive_config.ini"), "~/drive_config.ini");
}

}  // namespace
}  // namespace qor::tools
