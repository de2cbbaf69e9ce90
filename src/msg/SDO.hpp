/*
 * Declares the record that sends the drive's SDO server channels, each a name plus two 16-bit CAN
 * ids, one for each direction.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/Members.hpp"
#include "msg/ListObject.hpp"
#include "msg/MessageHeader.hpp"

namespace qor::msg::config_server {

struct SDOParameters {
    std::uint16_t can_id_client_server = 0;
    std::uint16_t can_id_server_client = 0;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("can_id_client_server", can_id_client_server) &
            json_dto::mandatory("can_id_server_client", can_id_server_client);
    }
};

// One SDO server channel of the drive.
struct SDO {
    std::string name;
    SDOParameters params;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("name", name) & json_dto::mandatory("params", params);
    }
};

struct SDOsConfiguration : MessageHeader {
    std::vector<SDO> sdos;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        // InListObject nests the list as "sdos": {"list": [ ... ]}, the same shape used for PDOs
        // and SRDOs.
        io& json_dto::mandatory(InListObject{}, "sdos", sdos);
    }
};

}  // namespace qor::msg::config_server
