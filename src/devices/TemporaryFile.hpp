#pragma once

#include <string>

namespace qor::config_server {

// A new file of the owner alone, named from a template whose last six characters are X, and removed
// when this goes away: the core reads and writes configuration files only by path.
class TemporaryFile {
public:
    // "Failed to create temp file" when no file can be made.
    explicit TemporaryFile(std::string pathTemplate);
    ~TemporaryFile();

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return m_path; }
    // The descriptor it was made open with; -1 once closed.
    int descriptor() const { return m_descriptor; }
    // A failed close is not reported: the file is only ever read back by path.
    void closeDescriptor();

private:
    std::string m_path;
    int m_descriptor = -1;
};

}  // namespace qor::config_server
