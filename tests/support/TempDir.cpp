/*
 * Creates a uniquely named folder under the system temporary directory and deletes it recursively
 * on destruction.
 */
#include "support/TempDir.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace qor::config_server::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rvq-test-XXXXXX").string();
    // mkdtemp replaces the Xs in place, so pattern then holds the created path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace qor::config_server::test
