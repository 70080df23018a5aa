/* One-pass reader of an RFC 822 header block. */
#ifndef MIMEHDR_HEADER_BLOCK_H
#define MIMEHDR_HEADER_BLOCK_H

#include <stddef.h>

/* Receives each completed header in order of appearance. `name` is the name as
 * written (trailing blanks removed), `value` the unfolded value. Neither is
 * terminated and both are only valid during the call. Returns 0 to go on, any
 * other value to stop the parse with MH_ESINK. */
typedef int (*mh_header_sink)(void *ctx, const char *name, size_t name_len,
                              const char *value, size_t value_len);

/* Reads headers from `block` until an empty line, a malformed name or the end
 * of the input. A header still being read when the input ends is completed too,
 * so "Subject: hi" without a line end yields its header. Returns MH_OK, MH_ESINK
 * or MH_ENOMEM; whatever was handed to the sink before a failure stays handed. */
int mh_parse_header_block(const char *block, size_t len, mh_header_sink sink, void *ctx);

#endif
