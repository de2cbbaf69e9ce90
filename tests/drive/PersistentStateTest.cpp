/*
 * Checks that PersistentState writes a drive's dictionary to its state file through a temporary
 * file, and replaces the stored state only when that write reaches the disk. Each test reads back
 * by building a fresh dictionary from the same model and loading the file into it. That way it
 * sees what is on disk rather than the live dictionary.
 */
#include "qor/canopencore/PersistentState.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "DriveFixture.hpp"
#include "qor/canopencore/Status.hpp"
#include "support/TempDir.hpp"

namespace qor::canopencore {
namespace {

constexpr ObjectAddress PROPORTIONAL = 0x21000100;  // PID profile, UNSIGNED32

// The bundled drive's dictionary and a state file in a folder of its own.
class PersistentStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto model = std::make_shared<tools::EDSParser>();
        ASSERT_EQ(model->load(gxlcore::test::BUNDLED_EDS), STATUS_OK);
        m_model = model;
        ASSERT_EQ(dictionary.build(m_model, 5), STATUS_OK);
    }

    std::uint64_t storedProportional() {
        ObjectDictionary stored;
        EXPECT_EQ(stored.build(m_model, 5), STATUS_OK);
        // Loads over the whole 0x0000 to 0xFFFF range, so the stored value replaces the model's
        // default.
        EXPECT_EQ(state.load(stored, 0x0000, 0xFFFF), STATUS_OK);
        return std::get<std::uint64_t>(stored.find(PROPORTIONAL)->value);
    }

    config_server::test::TempDir folder;
    const std::filesystem::path path = folder.path() / "state" / "drive_state.ini";
    const std::filesystem::path temporary = path.string() + ".tmp";
    PersistentState state{path.string()};
    ObjectDictionary dictionary;

private:
    std::shared_ptr<const tools::EDSParser> m_model;
};

TEST_F(PersistentStateTest, AStoreReplacesTheStateWholeAndLeavesNoTemporaryFile) {
    dictionary.find(PROPORTIONAL)->value = std::uint64_t{1234};
    ASSERT_EQ(state.save(dictionary), STATUS_OK);
    EXPECT_EQ(storedProportional(), 1234u);
    EXPECT_FALSE(std::filesystem::exists(temporary));
    // clear stores the defaults, so the next read gives the bundled model's 1000.
    ASSERT_EQ(state.clear(), STATUS_OK);
    EXPECT_EQ(storedProportional(), 1000u) << "the default";
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST_F(PersistentStateTest, AStoreThatCannotReachTheDiskFailsAndKeepsTheStoredState) {
    dictionary.find(PROPORTIONAL)->value = std::uint64_t{1234};
    ASSERT_EQ(state.save(dictionary), STATUS_OK);
    dictionary.find(PROPORTIONAL)->value = std::uint64_t{999};
    const std::pair<const char*, std::function<int()>> stores[] = {
        {"store", [&] { return state.save(dictionary); }},
        {"restore", [&] { return state.clear(); }},
    };
    for (const auto& [what, store] : stores) {
        // Written to a device that takes the bytes but cannot flush them.
        std::filesystem::create_symlink("/dev/null", temporary);
        EXPECT_EQ(store(), STATUS_FILE_ERROR) << what;
        EXPECT_EQ(storedProportional(), 1234u) << what;
        EXPECT_FALSE(std::filesystem::is_symlink(temporary)) << what;
    }
}

}  // namespace
}  // namespace qor::canopencore
