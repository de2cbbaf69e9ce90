#include "server/FreedMemory.hpp"

#include <malloc.h>

namespace qor::config_server {

namespace {

// An event with a large text (an imported configuration file, a long event id) makes several copies of
// it, all freed when its answer is out.
constexpr int kKeptFreeBytes = 8 * 1024 * 1024;
constexpr int kOwnMappingBytes = 4 * 1024 * 1024;

}  // namespace

void keepFreedMemoryForReuse() {
    mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

}  // namespace qor::config_server
