/*
 * Declares the record that sends the drive's receive and transmit PDOs, each a name, a parameter
 * object and a mapping object. PDOsConfiguration writes the header, then wraps its list in a
 * one-member object through InListObject, so the JSON reads "pdos": {"list": [ ... ]} rather than
 * a bare array.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/Members.hpp"
#include "msg/ListObject.hpp"
#include "msg/MessageHeader.hpp"

namespace qor::msg::config_server {

struct PDOParameters {
    bool enable = false;
    std::uint16_t can_id = 0;
    std::uint8_t transmission_type = 0;
    std::uint16_t inhibit_time = 0;
    // inhibit_time and event_timer are 16-bit, so each lies in 0 to 65535.
    std::uint16_t event_timer = 0;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("enable", enable) & json_dto::mandatory("can_id", can_id) &
            json_dto::mandatory("transmission_type", transmission_type) &
            json_dto::mandatory("inhibit_time", inhibit_time) &
            json_dto::mandatory("event_timer", event_timer);
    }
};

// "nb" is carried as given, whatever the number of items.
struct PDOMappingParameters {
    std::uint8_t nb = 0;
    std::vector<std::uint32_t> items;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("nb", nb) & json_dto::mandatory("items", items);
    }
};

// One receive or transmit PDO of the drive.
struct PDO {
    std::string name;
    PDOParameters params;
    PDOMappingParameters mapping;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("name", name) & json_dto::mandatory("params", params) &
            json_dto::mandatory("mapping", mapping);
    }
};

struct PDOsConfiguration : MessageHeader {
    std::vector<PDO> pdos;

    template <class Io>
    void json_io(Io& io) {
        MessageHeader::json_io(io);
        io& json_dto::mandatory(InListObject{}, "pdos", pdos);
    }
};

}  // namespace qor::msg::config_server
