/* Byte-level mail codecs: Base64, quoted-printable and bracketed 32-bit hex words.
 *
 * Plain C with no interpreter dependency, so the Python module and the fuzz
 * targets drive the same code. Each encoder has a sizing function that gives the
 * exact output length; each decoder has a bound. Callers allocate that many bytes
 * and the codec writes at most that many, returning the length it wrote.
 */
#ifndef MAILCODEC_CODECS_H
#define MAILCODEC_CODECS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Exact length of mc_b64encode's output for n input bytes, or SIZE_MAX when it
 * does not fit in a size_t. */
size_t mc_b64encode_size(size_t n, uint32_t line_length);

/* Base64 of in[0..n) with "=" padding. urlsafe selects "-" and "_" for values 62
 * and 63. A nonzero line_length puts a line feed before every character that would
 * start a new line once the current one holds line_length characters; the output
 * never ends in a line feed. Writes exactly mc_b64encode_size(n, line_length)
 * bytes to out. */
size_t mc_b64encode(const uint8_t *in, size_t n, int urlsafe, uint32_t line_length,
                    uint8_t *out);

/* Upper bound of mc_b64decode's output for n input bytes. */
size_t mc_b64decode_bound(size_t n);

/* Forgiving Base64 decoder: both alphabets at once, tab, LF, VT, FF and CR skipped,
 * stops at the first other character (padding included) or at the end. Writes at
 * most mc_b64decode_bound(n) bytes and returns their count. If stop is not NULL it
 * receives the input offset where decoding stopped (n when it read everything). */
size_t mc_b64decode(const uint8_t *in, size_t n, uint8_t *out, size_t *stop);

/* Upper bound of mc_qpdecode's output: never longer than its input. */
size_t mc_qpdecode_bound(size_t n);

/* Forgiving quoted-printable decoder: "=XX" escapes, "=" soft line breaks before LF
 * or CRLF, CRLF and lone CR become LF, any other "=" stays literal. */
size_t mc_qpdecode(const uint8_t *in, size_t n, uint8_t *out);

/* Exact length of mc_json32encode's output for n input bytes ("[]" for none), or
 * SIZE_MAX when it does not fit in a size_t. */
size_t mc_json32encode_size(size_t n);

/* "[0x........,0x........]": the input as 32-bit words in lower-case hex, a short
 * last group padded with zero bytes. swizzle reads each word little-endian. Writes
 * exactly mc_json32encode_size(n) bytes. */
size_t mc_json32encode(const uint8_t *in, size_t n, int swizzle, uint8_t *out);

#ifdef __cplusplus
}
#endif

#endif
