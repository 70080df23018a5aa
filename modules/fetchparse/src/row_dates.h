/* Dates of a header or INTERNALDATE as unix time, read as the Core's Python
 * reading does for the forms servers and mailers write; anything else is left
 * to that reading. */
#ifndef FETCHPARSE_ROW_DATES_H
#define FETCHPARSE_ROW_DATES_H

#include <stddef.h>

enum rd_result {
    RD_TIME,      /* *stamp holds the time */
    RD_NONE,      /* the value is empty: no time */
    RD_UNHANDLED, /* only the general reading knows */
};

/* "Mon, 01 Jan 2024 05:19:49 -0000" (weekday optional, words after the zone
 * ignored) or "01-Jan-2024 05:19:49 +0000". */
enum rd_result rd_unix_time(const char *value, size_t len, long long *stamp);

#endif
