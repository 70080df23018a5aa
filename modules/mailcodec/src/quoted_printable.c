/* Forgiving quoted-printable decoder. */
#include "mailcodec/codecs.h"

#include <string.h>

static int hex_value(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c |= 0x20; /* fold upper case onto lower case */
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/* Whether any byte of the eight in w equals c (the usual zero-byte test applied to
 * w ^ c repeated). */
static uint64_t has_byte(uint64_t w, uint8_t c) {
    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    uint64_t v = w ^ (ones * c);
    return (v - ones) & ~v & highs;
}

/* Length of the run of bytes from in[0] up to the first "=" or CR (or n). */
static size_t plain_run(const uint8_t *in, size_t n) {
    size_t i = 0;
    while (n - i >= 8) {
        uint64_t w;
        memcpy(&w, in + i, 8);
        if (has_byte(w, '=') | has_byte(w, '\r'))
            break;
        i += 8;
    }
    while (i < n && in[i] != '=' && in[i] != '\r')
        ++i;
    return i;
}

size_t mc_qpdecode_bound(size_t n) {
    return n;
}

size_t mc_qpdecode(const uint8_t *in, size_t n, uint8_t *out) {
    size_t i = 0, o = 0;
    while (i < n) {
        /* Copy the run of ordinary bytes up to the next "=" or CR in one go. */
        size_t run = plain_run(in + i, n - i);
        memcpy(out + o, in + i, run);
        o += run;
        i += run;
        if (i == n)
            break;
        if (in[i] == '\r') {
            out[o++] = '\n';
            i += (i + 1 < n && in[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        /* in[i] is "=". */
        size_t left = n - i - 1;
        if (left >= 2) {
            int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out[o++] = (uint8_t)(hi << 4 | lo);
                i += 3;
                continue;
            }
        }
        if (left >= 1 && in[i + 1] == '\n') {
            i += 2;
        } else if (left >= 2 && in[i + 1] == '\r' && in[i + 2] == '\n') {
            i += 3;
        } else {
            out[o++] = '=';
            i += 1;
        }
    }
    return o;
}
