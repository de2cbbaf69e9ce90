/*
 * Handles the two "canopen" events. Each takes the address text, resolves it to an object address
 * and looks up that object's data type in the controller's EDS model. It then reads or writes the
 * value by that type, answers with full-progress feedback and prints the access to standard
 * output. Any failure along the way throws before the feedback and the print.
 */
#include "server/CANOpenHandler.hpp"

#include <array>
#include <charconv>
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "qor/gxlcore/Controller.hpp"
#include "server/EventParameters.hpp"
#include "server/ObjectAddressText.hpp"
#include "server/ObjectValue.hpp"
#include "server/WholeText.hpp"

namespace qor::config_server {

using msg::config_server::Event;

namespace {

std::uint16_t dataTypeAt(qor::gxlcore::IService& service, qor::gxlcore::ObjectAddress address,
                         const std::string& addressText) {
    // The EDS model is reached only through the concrete Controller, so a service of any other
    // type fails every canopen event here.
    auto* controller = dynamic_cast<qor::gxlcore::Controller*>(&service);
    if (controller == nullptr) {
        throw std::runtime_error("Internal error : failed to cast to Controller");
    }
    const auto* object = controller->getEDSModel()->getObjectByAddress(address);
    // An address that parses but names no dictionary object fails with the address text as the
    // client wrote it.
    if (object == nullptr) {
        throw WholeTextError<std::runtime_error>("Internal error : object with address " + addressText +
                                                 " not found");
    }
    return object->dataType;
}

// Formatted first and written in one piece: the stream's number base is never touched, so other
// threads' lines stay decimal and never mix with this one.
void printAccess(std::string_view operation, qor::gxlcore::ObjectAddress address, const std::string& value) {
    std::array<char, 8> hex{};
    // to_chars writes lowercase hex digits with no prefix, and hexEnd marks their end; the " : 0x"
    // prefix is added below.
    const auto hexEnd = std::to_chars(hex.begin(), hex.end(), address, 16).ptr;
    std::string line;
    // Reserved once so the line is built without regrowing; the fixed separators and the newline
    // take 10 of the 12 extra chars.
    line.reserve(operation.size() + hex.size() + value.size() + 12);
    line.append(operation).append(" : 0x").append(hex.begin(), hexEnd).append(" -> ").append(value) += '\n';
    std::cout << line;
}

}  // namespace

CANOpenHandler::CANOpenHandler(qor::gxlcore::IService& service, std::mutex& driveMutex)
    : Handler(service, driveMutex) {
    // Registered under full event types because Handler::process matches the whole type, not just
    // the part after the dot.
    registerFunction("canopen.getValue",
                     [this](ws::WebSocket& socket, const Event& event) { getValue(socket, event); });
    registerFunction("canopen.setValue",
                     [this](ws::WebSocket& socket, const Event& event) { setValue(socket, event); });
}

void CANOpenHandler::getValue(ws::WebSocket& socket, const Event& event) {
    requireParameterKeys(event, {"address"});
    // Index 0 is the address: requireParameterKeys has checked that there is exactly one parameter
    // and that it has this key.
    const std::string& addressText = (*event.eventParameters)[0].value;
    const auto address = objectAddressOf(addressText);
    const auto dataType = dataTypeAt(m_service, address, addressText);
    const std::string value = readObjectValue(m_service, address, dataType);
    // Progress 1.0 and error 0 mark the event as finished without error; the value read travels as
    // the message.
    sendFeedbackMsg(socket, event, 1.0, 0, value);
    printAccess("GetValue", address, value);
}

void CANOpenHandler::setValue(ws::WebSocket& socket, const Event& event) {
    requireParameterKeys(event, {"address", "value"});
    const std::string& addressText = (*event.eventParameters)[0].value;
    // Index 1 is the value, since the keys were checked as "address" then "value", in that order.
    const std::string& value = (*event.eventParameters)[1].value;
    const auto address = objectAddressOf(addressText);
    const auto dataType = dataTypeAt(m_service, address, addressText);
    writeObjectValue(m_service, address, dataType, value);
    sendFeedbackMsg(socket, event, 1.0, 0, "");
    printAccess("SetValue", address, value);
}

}  // namespace qor::config_server
