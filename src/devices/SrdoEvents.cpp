/*
 * Serves get and apply events for the SRDOs listed in srdoTable and for the safety words their
 * mappings carry. The get reads each row's communication and mapping, turns each known pair of
 * mapping entries into a named word, and adds that word's functions as read from the drive. The
 * apply needs exactly one SRDO per table row. srdoWritesOf checks every name and mapping first;
 * then each SRDO's communication and words are written, committed and stored with a reset.
 */
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "devices/DevicesHandler.hpp"
#include "devices/SrdoTable.hpp"
#include "devices/WriteEvent.hpp"
#include "msg/ListParameter.hpp"
#include "msg/SRDO.hpp"
#include "server/CoreCall.hpp"
#include "server/WholeText.hpp"

namespace qor::config_server {

using msg::config_server::Event;
using msg::config_server::SRDO;
using msg::config_server::SRDOMappingParameters;
using NMTCommand = qor::gxlcore::INMTService::NMTCommand;
using SRDOService = qor::gxlcore::ISRDOService;

namespace {

// The field order must follow SRDOParameters. Direction and transmission type are narrowed to 8
// bits.
msg::config_server::SRDOParameters parametersOf(const SRDOService::SRDODirection& direction,
                                                const SRDOService::SRDOCommunication& communication) {
    return {communication.valid,
            static_cast<std::uint8_t>(direction),
            communication.sct,
            communication.srvt,
            static_cast<std::uint8_t>(communication.transmissionType),
            communication.cobId1,
            communication.cobId2};
}

// The direction is the drive's own: it is never written.
SRDOService::SRDOCommunication communicationOf(const msg::config_server::SRDOParameters& parameters) {
    return {parameters.valid,   parameters.sct,    parameters.srvt, parameters.transmission_type,
            parameters.can_id1, parameters.can_id2};
}

// An SRDO of an apply with the words its mapping carries, every name and count checked.
struct SrdoWrite {
    SrdoTableRow row;
    SRDOService::SRDOCommunication communication;
    // Each pointer refers to an items list inside the parsed SRDO list, so that list must outlive
    // the writes; in the apply both live in the same lambda.
    std::vector<std::pair<SafetyWordKey, const std::vector<std::uint32_t>*>> words;
};

// Checks the whole list before the first write, so a refused apply writes nothing.
std::vector<SrdoWrite> srdoWritesOf(const std::vector<SRDO>& srdos) {
    std::vector<SrdoWrite> writes;
    for (const auto& srdo : srdos) {
        const auto row = srdoOfName(srdo.name);
        if (!row) {
            throw std::runtime_error("Invalid SRDO ID value");
        }
        SrdoWrite& write = writes.emplace_back(SrdoWrite{*row, communicationOf(srdo.params), {}});
        // For such a row only the communication is written; its mapping entries are neither
        // checked nor written.
        if (row->mappingPassedOver) {
            continue;
        }
        for (const auto& entry : srdo.mapping) {
            // An entry with no functions is refused here, although the safety words apply accepts
            // an empty word.
            if (entry.items.empty() || entry.items.size() > SAFETY_WORD_POSITIONS) {
                throw std::runtime_error(
                    fmt::format("Invalid number of safety functions for mapping {})", srdo.name));
            }
            // Names resolve only among words that travel in an SRDO, so "SSW" with "SAFEIN_1" is
            // refused.
            const auto word = wordOfName(entry.category, entry.name);
            if (!word) {
                throw WholeTextError<std::runtime_error>(
                    fmt::format("Invalid Safety Word ID provided: {} - {}", entry.category, entry.name));
            }
            write.words.emplace_back(*word, &entry.items);
        }
    }
    return writes;
}

}  // namespace

void DevicesHandler::getSRDOsConfiguration(ws::WebSocket& socket, const Event& event) {
    msg::config_server::SRDOsConfiguration reply;
    SRDOService::SRDODirection direction = 0;
    SRDOService::SRDOCommunication communication{};
    std::uint16_t unused = 0;
    SRDOService::SRDOMapping mapping{};
    for (const auto& row : srdoTable) {
        checkStatus(m_service.getSRDOCommunication(row.number, direction, communication, unused));
        // Reset for each row, so entries read for the previous SRDO cannot show up in this one.
        mapping = {};
        checkStatus(m_service.getSRDOMapping(row.number, mapping));
        SRDO srdo{std::string(row.name), parametersOf(direction, communication), {}};
        // Entries go in pairs; a lone last entry belongs to no word.
        for (std::size_t first = 0; first + 1 < mapping.entries.size(); first += 2) {
            // An unknown pair is reported as name "-" and category "PDO", with no functions.
            SRDOMappingParameters entry{"-", mapping.entries[first], "PDO", 0, {}};
            if (const auto word = wordOfAddressPair(mapping.entries[first], mapping.entries[first + 1])) {
                entry.name = safetyWordName(*word);
                entry.category = categoryText(word->category);
                entry.items = readSafetyWord(*word);
            }
            // For a known word, the count comes from the functions just read, which is at most
            // SAFETY_WORD_POSITIONS.
            entry.nb = static_cast<std::uint8_t>(entry.items.size());
            srdo.mapping.push_back(std::move(entry));
        }
        reply.srdos.push_back(std::move(srdo));
    }
    sendReply(socket, event, reply);
}

void DevicesHandler::applySRDOsConfiguration(ws::WebSocket& socket, const Event& event) {
    selectNMTState(NMTCommand::ENTER_PRE_OPERATIONAL);
    const auto& list = listParameterText(event, "srdos");
    runWrapped([&] {
        const auto srdos = msg::config_server::readListParameter<SRDO>(list);
        if (srdos.size() != srdoTable.size()) {
            throw std::runtime_error("Invalid number of srdos");
        }
        for (const auto& write : srdoWritesOf(srdos)) {
            // Communication is written before the SRDO's words, and SRDOs are written in list
            // order.
            checkStatus(m_service.setSRDOCommunication(write.row.number, write.communication));
            for (const auto& [word, functions] : write.words) {
                // writeSafetyWord returns false when the drive already holds the same functions,
                // so only changed words are logged, one line each.
                if (writeSafetyWord(word, *functions)) {
                    std::cout << fmt::format("Apply {} configuration", write.row.name) << std::endl;
                }
            }
        }
        // The commit runs inside the wrapped region, unlike in the safety words apply.
        checkStatus(m_service.commitConfiguration());
    });
    storeAndReset();
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

}  // namespace qor::config_server
