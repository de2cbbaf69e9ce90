/*
 * One entry of the product catalogue: two reference texts, three ratio figures, a wheel diameter
 * and a thumbnail name, all seven marked mandatory.
 */
#pragma once

#include <cstdint>
#include <string>

#include "json/Members.hpp"

namespace qor::msg::config_server {

// One product of the catalogue file.
struct RVQProduct {
    std::string vank_ref;
    std::string qor_ref;
    // The three ratio figures and the wheel diameter are unsigned 32-bit whole numbers.
    std::uint32_t ratio = 0;
    std::uint32_t ratio_motor = 0;
    std::uint32_t ratio_shaft = 0;
    std::uint32_t wheel_diameter = 0;
    std::string thumbnail;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("vank_ref", vank_ref) & json_dto::mandatory("qor_ref", qor_ref) &
            json_dto::mandatory("ratio", ratio) & json_dto::mandatory("ratio_motor", ratio_motor) &
            json_dto::mandatory("ratio_shaft", ratio_shaft) &
            json_dto::mandatory("wheel_diameter", wheel_diameter) &
            json_dto::mandatory("thumbnail", thumbnail);
    }
};

}  // namespace qor::msg::config_server
