#ifndef QOR_LOG_H
#define QOR_LOG_H

/* Log library: records are built in a buffer (begin, header, fields, end) and then sent. Every
   function returning int gives 1 on success and 0 otherwise. */

#define QOR_LOG_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qor_log_buffer qor_log_buffer_t;

/* Accepted for compatibility; printing depends on the maximum print level alone. */
QOR_LOG_API void qor_log_set_context_thresholds(int context, int first, int second);
QOR_LOG_API int qor_log_init(const char* appId, const char* description);
/* Records of a level at or below this one are printed on standard error (4 until set). */
QOR_LOG_API void qor_log_set_maximum_print_level(int level);
/* True once qor_log_init has run. */
QOR_LOG_API int qor_log_is_enabled(void);

QOR_LOG_API qor_log_buffer_t* qor_log_msg_get_new_buffer(void);
QOR_LOG_API int qor_log_msg_encode_begin(qor_log_buffer_t* buffer);
QOR_LOG_API int qor_log_msg_encode_header(qor_log_buffer_t* buffer, int context, int level);
QOR_LOG_API int qor_log_msg_encode_str(qor_log_buffer_t* buffer, const char* text);
QOR_LOG_API int qor_log_msg_encode_uint(qor_log_buffer_t* buffer, unsigned int value);
QOR_LOG_API int qor_log_msg_encode_end(qor_log_buffer_t* buffer);
/* The ended buffer must hold function, line, optional class and text. */
QOR_LOG_API int qor_log_send_msg(int context, int level, qor_log_buffer_t* buffer);
QOR_LOG_API void qor_log_msg_free_buffer(qor_log_buffer_t* buffer);

#ifdef __cplusplus
}
#endif

#endif
