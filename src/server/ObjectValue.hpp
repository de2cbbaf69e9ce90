#pragma once

#include <cstdint>
#include <string>

#include "qor/gxlcore/ICANOpenService.hpp"

namespace qor::config_server {

// Reads the object at address through the typed operation of its CiA 301 data type; the value as text.
std::string readObjectValue(qor::gxlcore::ICANOpenService& service, qor::gxlcore::ObjectAddress address,
                            std::uint16_t dataType);

// Converts text to the object's data type and writes it through the matching typed operation.
void writeObjectValue(qor::gxlcore::ICANOpenService& service, qor::gxlcore::ObjectAddress address,
                      std::uint16_t dataType, const std::string& text);

}  // namespace qor::config_server
