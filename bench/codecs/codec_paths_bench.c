/* Speed of each instruction-set path of mailcodec's codecs, beside memcpy of
 * the same input buffer measured in the same run: how far each path is from
 * the machine's limit for a pass over that buffer. Buffers are allocated and
 * touched once beforehand, so the figures are the codecs' own.
 *
 * usage: codec_paths_bench
 * Each figure is the best of several rounds; ZENNO_BENCH_QUICK=1 runs fewer. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "bench_report.h"
#include "mailcodec/codecs.h"
#include "mailcodec/paths.h"

#define MIB (1u << 20)

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static uint64_t rng_state = 5300;

static uint64_t next_random(void) {
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 7;
    rng_state ^= rng_state << 17;
    return rng_state;
}

static void *checked_malloc(size_t size) {
    void *p = malloc(size);
    if (p == NULL) {
        perror("malloc");
        exit(1);
    }
    memset(p, 0, size);
    return p;
}

/* Mail-like text: lines of words, the given share of them non-ASCII. */
static size_t message_text(uint8_t *out, size_t size, double non_ascii) {
    static const char *const plain[] = {"the", "of", "and", "to", "meeting", "attached",
                                        "report", "please", "thanks", "tomorrow", "a=b", "is"};
    static const char *const accented[] = {"café", "Zürich", "Grüße", "naïve", "–", "€5"};
    size_t n = 0;
    while (n + 200 < size) {
        int words = 6 + (int)(next_random() % 10);
        for (int w = 0; w < words; ++w) {
            const char *word = (double)(next_random() % 1000) < non_ascii * 1000
                                   ? accented[next_random() % 6]
                                   : plain[next_random() % 12];
            size_t len = strlen(word);
            memcpy(out + n, word, len);
            n += len;
            out[n++] = w + 1 < words ? ' ' : '\n';
        }
    }
    return n;
}

/* Quoted-printable as mail carries it: "=XX" for "=" and bytes of 128 and
 * above, soft line breaks before column 76. */
static size_t quote(const uint8_t *in, size_t n, uint8_t *out) {
    static const char hex[] = "0123456789ABCDEF";
    size_t o = 0, column = 0;
    for (size_t i = 0; i < n; ++i) {
        int escape = in[i] == '=' || in[i] >= 128;
        size_t width = escape ? 3 : 1;
        if (in[i] != '\n' && column + width > 75) {
            out[o++] = '=';
            out[o++] = '\n';
            column = 0;
        }
        if (in[i] == '\n') {
            out[o++] = '\n';
            column = 0;
        } else if (escape) {
            out[o++] = '=';
            out[o++] = (uint8_t)hex[in[i] >> 4];
            out[o++] = (uint8_t)hex[in[i] & 15];
            column += 3;
        } else {
            out[o++] = in[i];
            column += 1;
        }
    }
    return o;
}

struct input {
    const char *name; /* as in the figure */
    int codec;        /* 0 encode, 1 encode with line_length 76, 2 Base64 decode, 3 QP decode */
    const uint8_t *data;
    size_t size;
};

static uint8_t *out_buffer, *copy_buffer;
static int rounds;

static void run(const struct input *in, int path) {
    size_t stop;
    switch (in->codec) {
    case 0:
        mc_b64encode_on((enum mc_path)path, in->data, in->size, 0, 0, out_buffer);
        break;
    case 1:
        mc_b64encode_on((enum mc_path)path, in->data, in->size, 0, 76, out_buffer);
        break;
    case 2:
        mc_b64decode_on((enum mc_path)path, in->data, in->size, out_buffer, &stop);
        break;
    default:
        mc_qpdecode_on((enum mc_path)path, in->data, in->size, out_buffer);
        break;
    }
}

/* One timed batch of calls, path -1 being memcpy of the input. */
static double batch(const struct input *in, int path, long calls) {
    double start = now();
    for (long c = 0; c < calls; ++c) {
        if (path < 0) {
            memcpy(copy_buffer, in->data, in->size);
            __asm__ volatile("" : : "r"(copy_buffer) : "memory");
        } else {
            run(in, path);
        }
    }
    return (now() - start) / (double)calls;
}

/* Seconds per call of the path and of memcpy, the best of rounds in which the
 * two alternate, so that both see the same state of a shared machine. */
static void best_times(const struct input *in, int path, double *codec, double *copy) {
    long calls = 1;
    while (batch(in, path, calls) * (double)calls < 0.01)
        calls *= 2;
    long copies = 1;
    while (batch(in, -1, copies) * (double)copies < 0.01)
        copies *= 2;
    *codec = *copy = 1e30;
    for (int r = 0; r < rounds; ++r) {
        double t = batch(in, path, calls), c = batch(in, -1, copies);
        if (t < *codec)
            *codec = t;
        if (c < *copy)
            *copy = c;
    }
}

int main(void) {
    rounds = bench_quick() ? 5 : 25;
    uint8_t *raw = checked_malloc(MIB);
    for (size_t i = 0; i < MIB; ++i)
        raw[i] = (uint8_t)(next_random() >> 24);
    uint8_t *flat = checked_malloc(mc_b64encode_size(MIB, 0));
    size_t flat_size = mc_b64encode_on(MC_PATH_SCALAR, raw, MIB, 0, 0, flat);
    uint8_t *wrapped = checked_malloc(mc_b64encode_size(MIB, 76));
    size_t wrapped_size = mc_b64encode_on(MC_PATH_SCALAR, raw, MIB, 0, 76, wrapped);
    uint8_t *text = checked_malloc(MIB);
    uint8_t *mail = checked_malloc(3 * MIB), *dense = checked_malloc(3 * MIB);
    size_t mail_size = quote(text, message_text(text, MIB, 0.03), mail);
    size_t dense_size = quote(text, message_text(text, MIB, 0.4), dense);
    out_buffer = checked_malloc(2 * MIB);
    copy_buffer = checked_malloc(3 * MIB);

    const struct input inputs[] = {
        {"b64encode, 1 MiB", 0, raw, MIB},
        {"b64encode line_length=76, 1 MiB", 1, raw, MIB},
        {"b64decode, 1 MiB without line breaks", 2, flat, flat_size},
        {"b64decode, 1 MiB of 76-column Base64", 2, wrapped, wrapped_size},
        {"qpdecode, 1 MiB of mail text", 3, mail, mail_size},
        {"qpdecode, 1 MiB dense with escapes", 3, dense, dense_size},
    };
    printf("%-40s %-7s %12s %14s %7s\n", "codec (input read)", "path", "GB/s", "memcpy GB/s",
           "share");
    for (size_t k = 0; k < sizeof inputs / sizeof inputs[0]; ++k) {
        const struct input *in = &inputs[k];
        for (int path = 0; path < MC_PATH_COUNT; ++path) {
            const char *name = mc_path_name((enum mc_path)path);
            if (!mc_path_supported((enum mc_path)path)) {
                printf("%-40s %-7s (this processor lacks it; skipped)\n", in->name, name);
                continue;
            }
            double t, copy;
            best_times(in, path, &t, &copy);
            double speed = (double)in->size / t / 1e9, limit = (double)in->size / copy / 1e9;
            printf("%-40s %-7s %12.2f %14.2f %6.0f%%\n", in->name, name, speed, limit,
                   100 * speed / limit);
            char figure[128];
            snprintf(figure, sizeof figure, "%s, %s path", in->name, name);
            bench_report("codec_paths_bench", figure, speed, "GB/s", "memcpy of the same buffer",
                         limit, "GB/s", speed / limit, "-", -1);
        }
    }
    return 0;
}
