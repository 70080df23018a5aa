/* Reader of an address header line into (display name, address) pairs. */
#ifndef MIMEHDR_ADDRESS_LIST_H
#define MIMEHDR_ADDRESS_LIST_H

#include <stddef.h>

/* Size of each of the two collection buffers; an address or a display name
 * keeps at most MH_ADDRESS_BUF - 1 bytes. */
#define MH_ADDRESS_BUF 8192

/* Receives each cleaned pair in order; both are 7-bit and only valid during the
 * call. Returns 0 to go on, any other value to stop with MH_ESINK. */
typedef int (*mh_address_sink)(void *ctx, const char *name, size_t name_len,
                               const char *address, size_t address_len);

/* Skips everything up to and including the first colon and reads the rest as
 * a list of addresses. Never fails on malformed input: what cannot be read is
 * dropped. Returns MH_OK or MH_ESINK. */
int mh_parse_address_list(const char *line, size_t len, mh_address_sink sink, void *ctx);

#endif
