#pragma once

namespace ws {

// What a message handed to the client callback carries.
enum class WebSocketMessageType { Message, Open, Close, Error, Ping, Pong, Fragment };

}  // namespace ws
