/*
 * Base handler machinery. Subclasses register a function per full event type, and process
 * dispatches each event to it. Replies and feedback get a header stamped from the event, with an
 * id shared by the whole process.
 */
#include "server/Handler.hpp"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

#include "msg/EventFeedback.hpp"
#include "server/Tools.hpp"
#include "server/WholeText.hpp"

namespace qor::config_server {

using msg::config_server::Event;

std::atomic<std::uint32_t> Handler::m_headerId{0};

Handler::Handler(qor::gxlcore::IService& service, std::mutex& driveMutex)
    : m_service(service), m_driveMutex(driveMutex) {}

void Handler::registerFunction(const std::string& name, EventFunction function) {
    // A second registration under the same name replaces the first.
    m_functions[name] = std::move(function);
}

void Handler::process(ws::WebSocket& socket, const Event& event) {
    auto it = m_functions.find(event.eventType);
    if (it == m_functions.end()) {
        // An event whose area was routed here but has no registered function fails with its full
        // type.
        throw WholeTextError<std::runtime_error>(fmt::format("Unknown event type : {}", event.eventType));
    }
    it->second(socket, event);
}

void Handler::sendFeedbackMsg(ws::WebSocket& socket, const Event& event, double progress, std::int32_t error,
                              const std::string& message) {
    msg::config_server::EventFeedback feedback;
    feedback.message = message;
    fillHeader(feedback, event);
    feedback.progress = progress;
    feedback.error = error;
    socket.send(json_dto::to_json(feedback), false);
}

void Handler::fillHeader(msg::config_server::MessageHeader& header, const Event& event) {
    // fetch_add gives each message a distinct id even when several threads send at once; ids start
    // at 0 and wrap after 2^32.
    header.headerId = m_headerId.fetch_add(1);
    header.timestamp = Tools::getCurrentISO8601TimeUTC();
    header.version = "1.0.0";
    header.eventType = event.eventType;
    header.eventId = event.eventId;
}

}  // namespace qor::config_server
