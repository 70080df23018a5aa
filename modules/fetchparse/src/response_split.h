/* Framing of an IMAP server's byte stream into whole responses. A response is
 * a line ending in CRLF; a line that ends in a literal marker "{n}" or "{n+}"
 * goes on after the n bytes that follow its CRLF. The pieces are handed out in
 * the form ParenReplyParser reads: the marker normalised to "{n}" and the
 * literal's data directly after its "}", the CRLF before it and the final CRLF
 * left out. */
#ifndef FETCHPARSE_RESPONSE_SPLIT_H
#define FETCHPARSE_RESPONSE_SPLIT_H

#include <stddef.h>

typedef struct fp_piece_sink {
    /* Returns 0 to go on, anything else to stop (fp_next_response then
     * returns FP_STOPPED). */
    int (*piece)(void *ctx, const char *bytes, size_t len);
} fp_piece_sink;

/* The largest literal and the largest response accepted, a response counted
 * in bytes as sent (literals and line ends inside it, not the final CRLF).
 * Both are checked as soon as the bytes at hand show them passed, so a reader
 * never waits for, nor keeps, data past them. */
typedef struct fp_limits {
    size_t literal;
    size_t response;
} fp_limits;

/* A literal count past this is no length a server means, whatever the limits. */
#define FP_MAX_LITERAL ((size_t)PTRDIFF_MAX / 2)

enum fp_split_result {
    FP_COMPLETE,       /* one whole response was handed out; *end is past its CRLF */
    FP_INCOMPLETE,     /* the data ends inside the response: nothing is final yet */
    FP_TOO_LARGE,      /* a literal's count does not fit in memory */
    FP_LITERAL_LIMIT,  /* a literal is longer than limits->literal; *end is its count */
    FP_RESPONSE_LIMIT, /* the response is longer than limits->response; *end is the
                        * length it has at least, as sent */
    FP_STOPPED,        /* the sink stopped */
};

/* Reads the response that starts at `start`. Pieces of an incomplete
 * response may have been handed out already; the caller drops them. */
enum fp_split_result fp_next_response(const char *data, size_t len, size_t start,
                                      const fp_limits *limits, const fp_piece_sink *sink,
                                      void *ctx, size_t *end);

#endif
