#pragma once

#include "qor/gxlcore/IService.hpp"

namespace qor::config_server {

// Bench set-up of local mode: writes the identity, the fixed manufacturer values and the COB-IDs
// derived from the connected node id. The first failure raises CommunicationException.
void writeLocalModeObjects(qor::gxlcore::IService& controller);

}  // namespace qor::config_server
