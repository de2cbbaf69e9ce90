/*
 * Encodes a log record into a library buffer and sends it while logging is enabled; the two public
 * overloads differ only in whether a class name field is written.
 */
#include "qor/log/Record.hpp"

#include "qorLog.h"

namespace qor::log {

namespace {

// className may be null: the record then has no class field.
void send(int context, int level, const char* function, unsigned line, const char* className,
          const std::string& text) {
    // Until qor_log_init has enabled logging, nothing is encoded or sent.
    if (!qor_log_is_enabled()) {
        return;
    }
    qor_log_buffer_t* buffer = qor_log_msg_get_new_buffer();
    // The && chain stops at the first step that does not return 1, so a failed step sends nothing.
    // Leaving out the class field gives three fields instead of four, which is how readRecord
    // tells the two forms apart.
    const bool encoded =
        qor_log_msg_encode_begin(buffer) == 1 && qor_log_msg_encode_header(buffer, context, level) == 1 &&
        qor_log_msg_encode_str(buffer, function) == 1 && qor_log_msg_encode_uint(buffer, line) == 1 &&
        (className == nullptr || qor_log_msg_encode_str(buffer, className) == 1) &&
        qor_log_msg_encode_str(buffer, text.c_str()) == 1 && qor_log_msg_encode_end(buffer) == 1;
    if (encoded) {
        qor_log_send_msg(context, level, buffer);
    }
    // The buffer is freed whether or not it was sent.
    qor_log_msg_free_buffer(buffer);
}

}  // namespace

void sendRecord(int context, int level, const char* function, unsigned line, const std::string& text) {
    send(context, level, function, line, nullptr, text);
}

void sendRecord(int context, int level, const char* function, unsigned line, const char* className,
                const std::string& text) {
    send(context, level, function, line, className, text);
}

}  // namespace qor::log
