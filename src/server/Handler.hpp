#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "json/Document.hpp"
#include "msg/Events.hpp"
#include "msg/MessageHeader.hpp"
#include "qor/gxlcore/IService.hpp"
#include "ws/WebSocket.hpp"

namespace qor::config_server {

// Base of the event handlers: a table of event functions by full event type.
class Handler {
public:
    using EventFunction = std::function<void(ws::WebSocket&, const msg::config_server::Event&)>;

    Handler(qor::gxlcore::IService& service, std::mutex& driveMutex);
    virtual ~Handler() = default;

    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

    void registerFunction(const std::string& name, EventFunction function);
    void process(ws::WebSocket& socket, const msg::config_server::Event& event);

    static void sendFeedbackMsg(ws::WebSocket& socket, const msg::config_server::Event& event,
                                double progress, std::int32_t error, const std::string& message);

    // Fills the header of a reply once its reads have succeeded, then sends it as one text message.
    template <class Reply>
    static void sendReply(ws::WebSocket& socket, const msg::config_server::Event& event, Reply& reply) {
        fillHeader(reply, event);
        socket.send(json_dto::to_json(reply), false);
    }

    // Shared by every outgoing record of the process: feedback and replies.
    static std::atomic<std::uint32_t> m_headerId;

protected:
    qor::gxlcore::IService& m_service;
    std::mutex& m_driveMutex;

private:
    static void fillHeader(msg::config_server::MessageHeader& header, const msg::config_server::Event& event);

    std::map<std::string, EventFunction> m_functions;
};

}  // namespace qor::config_server
