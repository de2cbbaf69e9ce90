#pragma once

#include "qor/canopencore/Status.hpp"

namespace qor::gxlcore {

// Status codes returned by every operation of the drive core: those of the CANopen stack and the drive
// below it, which the core passes on unchanged.
using canopencore::Status;
using enum canopencore::Status;

}  // namespace qor::gxlcore
