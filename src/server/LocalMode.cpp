#include "server/LocalMode.hpp"

#include <cstdint>
#include <utility>

#include "server/CoreCall.hpp"
#include "server/Tools.hpp"

namespace qor::config_server {

void writeLocalModeObjects(qor::gxlcore::IService& controller) {
    const std::pair<qor::gxlcore::ObjectAddress, std::uint32_t> fixedObjects[] = {
        {0x10180120, 0xA3C},                                          // identity: vendor id
        {0x10180220, 3},                                              // identity: product code
        {0x10180320, 0x20000},                                        // identity: revision number
        {0x10180420, Tools::serialNumberToRawValue("24306SC502A7")},  // identity: serial number
        {0x22040020, 3},
        {0x22020020, 0x200FF},
        {0x22000020, 0x309},
        {0x22010020, 7},
        {0x66430020, 0x66600100},
        {0x13010520, 0x11F},  // first SRDO: first COB-ID
        {0x13010620, 0x120},  // first SRDO: second COB-ID
    };
    for (const auto& [address, value] : fixedObjects) {
        checkStatus(controller.setValueUInt32(address, value));
    }

    std::uint8_t nodeId = 0xFF;
    checkStatus(controller.getConnectedNodeId(nodeId));
    const std::pair<qor::gxlcore::ObjectAddress, std::uint32_t> nodeObjects[] = {
        {0x12000120, 0x600u + nodeId},  // SDO server: COB-ID client to server
        {0x12000220, 0x580u + nodeId},  // SDO server: COB-ID server to client
        {0x10140020, 0x80u + nodeId},   // emergency COB-ID
    };
    for (const auto& [address, value] : nodeObjects) {
        checkStatus(controller.setValueUInt32(address, value));
    }
}

}  // namespace qor::config_server
