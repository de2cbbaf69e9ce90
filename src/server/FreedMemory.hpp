#pragma once

namespace qor::config_server {

// Lets the process keep the memory that large requests free, so that the next one reuses it instead
// of mapping and faulting in fresh pages each time. Messages of a few megabytes and more still get
// memory of their own, which goes back to the system when they are done.
void keepFreedMemoryForReuse();

}  // namespace qor::config_server
