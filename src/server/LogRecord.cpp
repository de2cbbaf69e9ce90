/*
 * Wraps the log library's C encoding calls in one helper that both sendLogRecord overloads call;
 * they differ only by the optional class field.
 */
#include "server/LogRecord.hpp"

#include "qorLog.h"

namespace qor::config_server {

namespace {

// Each encode call's result is compared against this value to count as done.
constexpr int LOG_SUCCESS = 1;

// className may be null: the record then has no class field.
void send(int context, int level, const char* function, unsigned line, const char* className,
          const std::string& text) {
    if (!qor_log_is_enabled()) {
        return;
    }
    qor_log_buffer_t* buffer = qor_log_msg_get_new_buffer();
    // The && chain stops at the first step that fails, and the record is then not sent; a null
    // className skips its step without breaking the chain.
    const bool encoded = qor_log_msg_encode_begin(buffer) == LOG_SUCCESS &&
                         qor_log_msg_encode_header(buffer, context, level) == LOG_SUCCESS &&
                         qor_log_msg_encode_str(buffer, function) == LOG_SUCCESS &&
                         qor_log_msg_encode_uint(buffer, line) == LOG_SUCCESS &&
                         (className == nullptr || qor_log_msg_encode_str(buffer, className) == LOG_SUCCESS) &&
                         qor_log_msg_encode_str(buffer, text.c_str()) == LOG_SUCCESS &&
                         qor_log_msg_encode_end(buffer) == LOG_SUCCESS;
    if (encoded) {
        qor_log_send_msg(context, level, buffer);
    }
    // Freed on both paths and after any send, so a record that fails to encode does not leak its
    // buffer.
    qor_log_msg_free_buffer(buffer);
}

}  // namespace

void sendLogRecord(int context, int level, const char* function, unsigned line, const std::string& text) {
    send(context, level, function, line, nullptr, text);
}

void sendLogRecord(int context, int level, const char* function, unsigned line, const char* className,
                   const std::string& text) {
    send(context, level, function, line, className, text);
}

}  // namespace qor::config_server
