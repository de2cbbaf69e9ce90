#pragma once

namespace qor::canopencore {

// Status codes of the CANopen stack and the simulated drive; the drive core returns them unchanged.
enum Status : int {
    STATUS_OK = 1,              // success
    STATUS_NOT_CONNECTED = 2,   // no connect yet, or no drive answers at that node id
    STATUS_NO_SUCH_OBJECT = 3,  // no such object or sub-index in the drive's dictionary
    STATUS_TYPE_MISMATCH = 4,   // the typed operation does not match the object's data type
    STATUS_FILE_ERROR = 5,      // a file cannot be opened, read or parsed
    STATUS_ACCESS_DENIED = 6,   // write to a read-only or constant object, read of a write-only one
    STATUS_OUT_OF_LIMITS = 7,   // value outside the object's LowLimit/HighLimit
    STATUS_INVALID_ARGUMENT =
        8,  // bad SDO/PDO/SRDO number, supply id, function number, sub-index or CAN interface
    STATUS_WRONG_NMT_STATE = 9,  // the write needs the drive pre-operational
};

}  // namespace qor::canopencore
