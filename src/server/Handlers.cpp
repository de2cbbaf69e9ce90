/*
 * Routes each incoming event to the handler named by the part of its type before the first dot.
 * One mutex is held throughout, so only one event is handled at a time. Any failure sends error
 * feedback with progress 0 and error 1 to the client, then is rethrown to the caller.
 */
#include "server/Handlers.hpp"

#include <fmt/format.h>

#include <exception>
#include <iostream>
#include <stdexcept>

#include "devices/DevicesHandler.hpp"
#include "server/CANOpenHandler.hpp"
#include "server/WholeText.hpp"

namespace qor::config_server {

Handlers::Handlers(qor::gxlcore::IService& service, std::mutex& driveMutex) {
    m_handlers.emplace("devices", std::make_unique<DevicesHandler>(service, driveMutex));
    m_handlers.emplace("canopen", std::make_unique<CANOpenHandler>(service, driveMutex));
}

void Handlers::process(ws::WebSocket& socket, const msg::config_server::Event& event) {
    // One piece, so lines of different clients never mix; the supervision loop flushes the output.
    std::cout << "Event type : " + event.eventType + '\n';

    std::lock_guard lock(m_routingMutex);
    try {
        // Without a dot, find returns npos and the whole type becomes the area; "canopen.getValue"
        // gives "canopen".
        const std::string area = event.eventType.substr(0, event.eventType.find('.'));
        auto it = m_handlers.find(area);
        if (it == m_handlers.end()) {
            throw WholeTextError<std::runtime_error>(fmt::format("Unknown event type : {}", event.eventType));
        }
        it->second->process(socket, event);
    } catch (const std::exception& e) {
        Handler::sendFeedbackMsg(socket, event, 0.0, 1, failureText(e));
        // Rethrown only after the client has its error feedback, so the caller still sees the
        // failure.
        throw;
    }
}

}  // namespace qor::config_server
