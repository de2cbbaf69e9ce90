/*
 * Declares the record that sends the drive's SRDOs. Unlike a PDO, each SRDO holds a list of
 * mapping entries, each naming one mapped word with its address, category, count and items. The
 * whole list goes out as "srdos": {"list": [ ... ]} through InListObject.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/Members.hpp"
#include "msg/ListObject.hpp"
#include "msg/MessageHeader.hpp"

namespace qor::msg::config_server {

struct SRDOParameters {
    bool valid = false;
    std::uint8_t direction = 0;
    std::uint16_t sct = 0;
    std::uint8_t srvt = 0;
    std::uint8_t transmission_type = 0;
    // Each SRDO carries two CAN ids, both 16-bit.
    std::uint16_t can_id1 = 0;
    std::uint16_t can_id2 = 0;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("valid", valid) & json_dto::mandatory("direction", direction) &
            json_dto::mandatory("sct", sct) & json_dto::mandatory("srvt", srvt) &
            json_dto::mandatory("transmission_type", transmission_type) &
            json_dto::mandatory("can_id1", can_id1) & json_dto::mandatory("can_id2", can_id2);
    }
};

// One mapped safety word of an SRDO; "address" is an object address as a number.
struct SRDOMappingParameters {
    std::string name;
    std::uint32_t address = 0;
    std::string category;
    // nb is one byte, read and written as given; nothing ties it to the length of items.
    std::uint8_t nb = 0;
    std::vector<std::uint32_t> items;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("name", name) & json_dto::mandatory("address", address) &
            json_dto::mandatory("category", category) & json_dto::mandatory("nb", nb) &
            json_dto::mandatory("items", items);
    }
};

struct SRDO {
    std::string name;
    SRDOParameters params;
    std::vector<SRDOMappingParameters> mapping;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("name", name) & json_dto::mandatory("params", params) &
            json_dto::mandatory("mapping", mapping);
    }
};

struct SRDOsConfiguration : MessageHeader {
    std::vector<SRDO> srdos;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        io& json_dto::mandatory(InListObject{}, "srdos", srdos);
    }
};

}  // namespace qor::msg::config_server
