/*
 * Checks that TemporaryFile turns a template ending in X's into a new file of its own, open on a
 * descriptor and readable and writable only by its owner, and removes the file when destroyed; a
 * missing directory or a template without X's makes the constructor throw.
 */
#include "devices/TemporaryFile.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "support/ThrowMessage.hpp"

namespace qor::config_server {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryFileTest, AnOwnerOnlyFileOfItsOwnThatIsGoneAfterwards) {
    // Held in an optional so reset() can destroy it mid-test and the removal of its file can be
    // checked.
    std::optional<TemporaryFile> first(std::in_place, "/tmp/rvq_import_XXXXXX");
    const TemporaryFile second("/tmp/rvq_import_XXXXXX");
    const std::string path = first->path();
    EXPECT_EQ(path.substr(0, 16), "/tmp/rvq_import_");
    EXPECT_EQ(path.size(), 22u);
    // The prefix is 16 characters and the X's keep the size at 22, but at least one of them has
    // been replaced.
    EXPECT_NE(path.find_first_not_of('X', 16), std::string::npos);
    EXPECT_NE(path, second.path());
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(::write(first->descriptor(), "ab", 2), 2);
    first->closeDescriptor();
    EXPECT_EQ(first->descriptor(), -1);
    EXPECT_EQ(fs::file_size(path), 2u);

    // Destroying first removes only its own file; second's file is still there.
    first.reset();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(second.path()));
}

TEST(TemporaryFileTest, NoFileToMakeIsTheFailureOfTheTransfer) {
    EXPECT_THROW_MSG(TemporaryFile("/nonexistent/rvq_export_XXXXXX"), std::runtime_error,
                     "Failed to create temp file");
    // A template with no X's fails with the same message as a missing directory.
    EXPECT_THROW_MSG(TemporaryFile("/tmp/rvq_export_"), std::runtime_error, "Failed to create temp file");
}

}  // namespace
}  // namespace qor::config_server
