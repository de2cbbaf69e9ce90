/*
 * Encodes one record as header, function name, line and text into a buffer from the log library,
 * and sends it only when every encode step succeeds; the buffer is freed either way.
 */
#include "qor/canopencore/Log.hpp"

#include "qorLog.h"

namespace qor::canopencore {

void logRecord(int context, int level, const char* function, unsigned line, const std::string& text) {
    if (!qor_log_is_enabled()) {
        return;
    }
    qor_log_buffer_t* buffer = qor_log_msg_get_new_buffer();
    if (qor_log_msg_encode_begin(buffer) && qor_log_msg_encode_header(buffer, context, level) &&
        qor_log_msg_encode_str(buffer, function) && qor_log_msg_encode_uint(buffer, line) &&
        qor_log_msg_encode_str(buffer, text.c_str()) && qor_log_msg_encode_end(buffer)) {
        qor_log_send_msg(context, level, buffer);
    }
    qor_log_msg_free_buffer(buffer);
}

}  // namespace qor::canopencore
