/*
 * Serves get and apply events for the drive's SDO server channels and its receive and transmit
 * PDOs, translating between message structs and communication service calls. Each apply first
 * enters pre-operational state, takes a list text from the event, parses and checks it inside
 * runWrapped, writes through the service, then calls storeAndReset and sends feedback 1.0. Names
 * in a list are turned into channel or PDO numbers by the fixed tables below. An unknown name
 * throws std::runtime_error.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "devices/DevicesHandler.hpp"
#include "devices/WriteEvent.hpp"
#include "msg/ListParameter.hpp"
#include "msg/PDO.hpp"
#include "msg/SDO.hpp"
#include "server/CoreCall.hpp"
#include "server/EventParameters.hpp"

// The SDO server channels and the receive and transmit PDOs of the drive.
namespace qor::config_server {

using msg::config_server::Event;
using msg::config_server::PDO;
using msg::config_server::SDO;
using qor::gxlcore::ObjectAddress;
using NMTCommand = qor::gxlcore::INMTService::NMTCommand;
using PDOCommunication = qor::gxlcore::ICommunicationService::PDOCommunication;
using PDOMapping = qor::gxlcore::ICommunicationService::PDOMapping;
using SDOServerParameters = qor::gxlcore::ICommunicationService::SDOServerParameters;

namespace {

struct SDOName {
    std::string_view name;
    std::uint32_t number;
};

struct PDOName {
    std::string_view name;
    bool transmit;
    std::uint32_t number;
};

// Channel numbers start at 1, as the service expects.
constexpr std::array<SDOName, 4> SDO_NAMES{{{"SDO_1", 1}, {"SDO_2", 2}, {"SDO_3", 3}, {"SDO_4", 4}}};

// In the order of the PDO reply.
constexpr std::array<PDOName, 8> PDO_NAMES{{{"RPDO_1", false, 1},
                                            {"TPDO_1", true, 1},
                                            {"RPDO_2", false, 2},
                                            {"TPDO_2", true, 2},
                                            {"RPDO_3", false, 3},
                                            {"TPDO_3", true, 3},
                                            {"RPDO_4", false, 4},
                                            {"TPDO_4", true, 4}}};

// Exact, case-sensitive match; "sdo_1" is refused.
std::uint32_t sdoNumber(const std::string& name) {
    for (const auto& sdo : SDO_NAMES) {
        if (sdo.name == name) {
            return sdo.number;
        }
    }
    throw std::runtime_error("Invalid SDO ID value");
}

// Returns a reference into the static table, so the pointers kept by the PDO apply stay valid for
// the whole call.
const PDOName& pdoNamed(const std::string& name) {
    for (const auto& pdo : PDO_NAMES) {
        if (pdo.name == name) {
            return pdo;
        }
    }
    throw std::runtime_error("Invalid PDO ID value");
}

// The RPDO's inhibit time: index 0x1400 + number - 1, sub-index 3, 16 bits.
ObjectAddress rpdoInhibitTime(std::uint32_t number) {
    // The PDO number picks the index and leaves sub-index and size alone: number 1 gives
    // 0x14000310, and number 4 gives 0x14000310 + (3 << 16) = 0x14030310.
    return 0x14000310 + ((number - 1) << 16);
}

}  // namespace

// Reports the first SDO server channel only, though the apply takes all four.
void DevicesHandler::getSDOsConfiguration(ws::WebSocket& socket, const Event& event) {
    SDOServerParameters server{};
    // Only channel 1 is read, and the reply always holds exactly one entry.
    checkStatus(m_service.getSDOServerParameters(1, server));
    qor::gxlcore::ICommunicationService::ComParameters com{};
    checkStatus(m_service.getComParameters(com));

    msg::config_server::SDOsConfiguration reply;
    SDO& sdo = reply.sdos.emplace_back();
    sdo.name = SDO_NAMES[0].name;
    sdo.params.can_id_client_server = server.cobIdClientServer;
    sdo.params.can_id_server_client = server.cobIdServerClient;
    sendReply(socket, event, reply);
}

void DevicesHandler::applySDOsConfiguration(ws::WebSocket& socket, const Event& event) {
    selectNMTState(NMTCommand::ENTER_PRE_OPERATIONAL);
    const auto& parameters = event.eventParameters.value();
    // The list text is the first parameter's value, whatever its key; an empty list has none.
    if (parameters.empty()) {
        throw std::runtime_error("Invalid event parameters");
    }
    runWrapped([&] {
        const auto sdos = msg::config_server::readListParameter<SDO>(parameters.front().value);
        // Exactly one SDO is accepted; its name chooses which of the four channels is written.
        if (sdos.size() != 1) {
            throw std::runtime_error("Invalid number of sdos");
        }
        const SDO& sdo = sdos.front();
        SDOServerParameters server{};
        server.cobIdClientServer = sdo.params.can_id_client_server;
        server.cobIdServerClient = sdo.params.can_id_server_client;
        // sdoNumber throws for an unknown name before anything is written.
        checkStatus(m_service.setSDOServerParameters(sdoNumber(sdo.name), server));
    });
    storeAndReset();
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

void DevicesHandler::getPDOsConfiguration(ws::WebSocket& socket, const Event& event) {
    msg::config_server::PDOsConfiguration reply;
    PDOCommunication communication{};
    for (const auto& name : PDO_NAMES) {
        // Declared inside the loop, so every PDO's mapping starts from zero.
        PDOMapping mapping{};
        PDO& pdo = reply.pdos.emplace_back();
        pdo.name = name.name;
        if (name.transmit) {
            checkStatus(m_service.getTPDOCommunication(name.number, communication));
            checkStatus(m_service.getTPDOMapping(name.number, mapping));
        } else {
            checkStatus(m_service.getRPDOCommunication(name.number, communication));
            checkStatus(m_service.getRPDOMapping(name.number, mapping));
            // The inhibit time is read only for RPDOs, from its object address; for a TPDO it
            // keeps the reply's default.
            checkStatus(m_service.getValueUInt16(rpdoInhibitTime(name.number), pdo.params.inhibit_time));
        }
        pdo.params.enable = communication.enable != 0;
        pdo.params.can_id = communication.cobId;
        // The transmission type is narrowed to 8 bits for the reply.
        pdo.params.transmission_type = static_cast<std::uint8_t>(communication.transmissionType);
        pdo.params.event_timer = communication.eventTimer;
        pdo.mapping.nb = mapping.count;
        pdo.mapping.items = mapping.entries;
    }
    qor::gxlcore::ICommunicationService::ComParameters com{};
    checkStatus(m_service.getComParameters(com));
    sendReply(socket, event, reply);
}

void DevicesHandler::applyPDOsConfiguration(ws::WebSocket& socket, const Event& event) {
    selectNMTState(NMTCommand::ENTER_PRE_OPERATIONAL);
    const auto& list = listParameterText(event, "pdos");
    runWrapped([&] {
        const auto pdos = msg::config_server::readListParameter<PDO>(list);
        // The count must be exactly eight, but names are not checked for uniqueness. With a
        // repeated name, some PDOs are never written.
        if (pdos.size() != PDO_NAMES.size()) {
            throw std::runtime_error("Invalid number of pdos");
        }
        // Every name is known before the first PDO is written.
        std::vector<const PDOName*> names;
        for (const PDO& pdo : pdos) {
            names.push_back(&pdoNamed(pdo.name));
        }
        // A name may come more than once: its PDO is written each time, in list order.
        for (std::size_t position = 0; position < pdos.size(); ++position) {
            const PDO& pdo = pdos[position];
            const PDOName& name = *names[position];
            // Mapping is written before communication, for each PDO in turn. A failing status
            // stops the loop, leaving the earlier PDOs written.
            const PDOMapping mapping{pdo.mapping.nb, pdo.mapping.items};
            PDOCommunication communication{};
            communication.cobId = pdo.params.can_id;
            communication.enable = pdo.params.enable ? 1 : 0;
            communication.transmissionType = pdo.params.transmission_type;
            communication.eventTimer = pdo.params.event_timer;
            if (name.transmit) {
                checkStatus(m_service.setTPDOMapping(name.number, mapping));
                checkStatus(m_service.setTPDOCommunication(name.number, communication));
            } else {
                checkStatus(m_service.setRPDOMapping(name.number, mapping));
                checkStatus(m_service.setRPDOCommunication(name.number, communication));
            }
        }
    });
    storeAndReset();
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

}  // namespace qor::config_server
