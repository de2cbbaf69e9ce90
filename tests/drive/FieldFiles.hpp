#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qor::test {

// Public EDS and DCF files of real drives, kept in a folder beside the checkout rather than in it.
inline const std::string FIELD_FILES =
    std::filesystem::path(RVQ_SOURCE_DIR "/../shared/data/eds/").lexically_normal().string();

// Tests on the field files: where a lone clone has no such folder, they skip and name it.
class FieldFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(FIELD_FILES)) {
            GTEST_SKIP() << "missing folder of public EDS and DCF files: " << FIELD_FILES;
        }
    }
};

}  // namespace qor::test
