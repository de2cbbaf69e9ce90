#pragma once

#include <functional>
#include <string>

namespace ws {

// Decides whether a handshake that carries an Origin (a browser page's) may go on, by that origin:
// the field's value, or the values of repeated fields joined by ", ". Called on the connection's
// thread. A handshake without an Origin comes from a native client and is not checked.
using OriginCheck = std::function<bool(const std::string& origin)>;

}  // namespace ws
