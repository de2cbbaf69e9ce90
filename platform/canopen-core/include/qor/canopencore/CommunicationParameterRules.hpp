#pragma once

#include <vector>

#include "qor/canopencore/ObjectDictionary.hpp"

// What the drive accepts in its SDO server, PDO and SRDO parameters.
namespace qor::canopencore {

// The status of writing the value at the address: a COB-ID must be a CAN-ID of its frame format, a
// transmission type one that the PDO's direction knows, and a PDO mapping entry 0 (unused) or a
// PDO-mappable sub-object of the PDO's direction with the length of its data type. An SRDO mapping
// holds an even number of entries, each 0 or a sub-object with the length of its data type. Other
// addresses are accepted.
int checkCommunicationParameter(const ObjectDictionary& dictionary, ObjectAddress address,
                                const tools::EDSValue& value);

// The entries 1 to count of a PDO mapping: each names an object, and together they fill at most the
// 64 bits of one CAN frame.
int checkMappedObjects(const std::vector<ObjectAddress>& mapped);

}  // namespace qor::canopencore
