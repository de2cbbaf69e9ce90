/*
 * Creates a uniquely named file from a template with mkstemp and keeps its descriptor open until
 * closed; destruction closes it and removes the file by path.
 */
#include "devices/TemporaryFile.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace qor::config_server {

TemporaryFile::TemporaryFile(std::string pathTemplate) : m_path(std::move(pathTemplate)) {
    // mkstemp fills in the trailing X's in place, so m_path then holds the real name.
    m_descriptor = ::mkstemp(m_path.data());
    if (m_descriptor == -1) {
        throw std::runtime_error("Failed to create temp file");
    }
}

TemporaryFile::~TemporaryFile() {
    closeDescriptor();
    std::remove(m_path.c_str());
}

void TemporaryFile::closeDescriptor() {
    if (m_descriptor != -1) {
        ::close(m_descriptor);
        // Resetting to -1 keeps the destructor from closing the descriptor a second time.
        m_descriptor = -1;
    }
}

}  // namespace qor::config_server
