/* Tables for removing bytes from a vector by an 8-bit keep mask per 8 bytes. */
#ifndef MAILCODEC_COMPACT_TABLE_H
#define MAILCODEC_COMPACT_TABLE_H

#include <stdint.h>

extern const uint8_t mc_compact_shuffle[256][8];
extern const uint8_t mc_compact_count[256];

#endif
