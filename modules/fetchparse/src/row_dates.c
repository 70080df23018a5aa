/*
 * Reads two fixed families of date text into unix seconds without any library calendar.
 * rd_unix_time tries the header form, split into words, and then the INTERNALDATE form, read at
 * fixed offsets. Both use the same helpers for numbers, months and zones, and join the parts as
 * days times 86400 plus the clock plus the zone's correction. A helper that cannot read its part
 * returns 0, which ends that form, and *stamp is written only when all parts were read.
 */
#include "row_dates.h"

#include <string.h>

/* Longer numbers are left to the general reading rather than risk overflow. */
#define RD_MAX_DIGITS 9

static int is_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static int is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

/* 1 and the number when `len` (1 to RD_MAX_DIGITS) bytes are all digits. */
static int number(const char *s, size_t len, long long *out)
{
    if (len == 0 || len > RD_MAX_DIGITS)
        return 0;
    long long n = 0;
    for (size_t i = 0; i < len; i++) {
        if (!is_digit((unsigned char)s[i]))
            return 0;
        n = n * 10 + (s[i] - '0');
    }
    *out = n;
    return 1;
}

static int all_digits(const char *s, size_t len)
{
    for (size_t i = 0; i < len; i++)
        if (!is_digit((unsigned char)s[i]))
            return 0;
    return len > 0;
}

static int month_of(const char *s, size_t len)
{
    static const char names[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    if (len != 3)
        return 0;
    char upper[3];
    for (int i = 0; i < 3; i++) {
        unsigned char c = (unsigned char)s[i];
        upper[i] = (char)(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    }
    /* Compares at multiples of three only, so letters straddling two names do not match. "Mar"
       becomes "MAR", found at offset 6, which gives 3. */
    for (int m = 0; m < 12; m++)
        if (memcmp(names + 3 * m, upper, 3) == 0)
            return m + 1;
    return 0;
}

static long long floor_div(long long a, long long b)
{
    /* C division rounds towards zero: -1 / 400 is 0, but the era needed for year -1 is -1. */
    long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

/* Days from 1970-01-01 to a date of the proleptic Gregorian calendar. */
static long long days_from_epoch(long long year, int month, long long day)
{
    /* Years are counted from March, so a leap day comes last and January and February belong to
       the year before. */
    year -= month <= 2;
    long long era = floor_div(year, 400);
    long long year_of_era = year - era * 400;
    /* Counts from 0 at 1 March; the 153 spreads the 31 and 30 day months over each five. 1 January
       gives (153 * 10 + 2) / 5 = 306. */
    long long day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    /* An era of 400 years has 146097 days. For 1970-01-01 the year is 1969, era 4, year of era
       369: 584388 + 134685 + 92 - 3 + 306 = 719468, so the result is 0. */
    return era * 146097 + year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year -
           719468;
}

typedef struct {
    const char *s;
    size_t len;
} word;

/* Seconds of "hh:mm" or "hh:mm:ss"; 0 when the clock cannot be read. */
static int clock_of(const char *s, size_t len, long long *seconds)
{
    long long h, m, sec = 0;
    /* The usual width is read without searching for colons. The comma expression stores the
       seconds only after all three numbers were read. */
    if (len == 8 && s[2] == ':' && s[5] == ':')
        return number(s, 2, &h) && number(s + 3, 2, &m) && number(s + 6, 2, &sec) &&
               (*seconds = h * 3600 + m * 60 + sec, 1);
    /* Other widths are split at their colons, so "5:19" gives 5 * 3600 + 19 * 60 = 19140. */
    const char *first = memchr(s, ':', len);
    if (first == NULL)
        return 0;
    const char *rest = first + 1;
    size_t rest_len = len - (size_t)(rest - s);
    const char *second = memchr(rest, ':', rest_len);
    if (!number(s, (size_t)(first - s), &h))
        return 0;
    if (second == NULL)
        return number(rest, rest_len, &m) && (*seconds = h * 3600 + m * 60, 1);
    const char *last = second + 1;
    size_t last_len = len - (size_t)(last - s);
    /* A third colon means this is no clock. */
    if (memchr(last, ':', last_len) != NULL)
        return 0;
    return number(rest, (size_t)(second - rest), &m) && number(last, last_len, &sec) &&
           (*seconds = h * 3600 + m * 60 + sec, 1);
}

/* Seconds to add to local time for UTC. */
static int zone_of(const char *s, size_t len, long long *offset)
{
    if (len != 5 || (s[0] != '+' && s[0] != '-') || !all_digits(s + 1, 4))
        return 0;
    /* "+0130" is 5400 seconds ahead of UTC, so -5400 is to be added. */
    long long value = ((s[1] - '0') * 10 + (s[2] - '0')) * 3600 + ((s[3] - '0') * 10 + (s[4] - '0')) * 60;
    *offset = s[0] == '+' ? -value : value;
    return 1;
}

static int plain_date(const char *s, size_t len, long long *stamp)
{
    /* Room for a weekday and the five words of a date; the splitting stops there, so later words
       are not looked at. */
    word words[6];
    size_t count = 0;
    for (size_t i = 0; i < len && count < 6;) {
        while (i < len && is_space((unsigned char)s[i]))
            i++;
        size_t start = i;
        while (i < len && !is_space((unsigned char)s[i]))
            i++;
        if (i > start)
            words[count++] = (word){s + start, i - start};
    }
    word *w = words;
    /* Words are at least one byte long, so the last byte exists. A first word without a comma is
       taken as the day. */
    if (count > 0 && w[0].s[w[0].len - 1] == ',') {
        w++;
        count--;
    }
    if (count < 5)
        return 0;
    long long day, year, seconds, offset;
    int month = month_of(w[1].s, w[1].len);
    if (month == 0 || !number(w[0].s, w[0].len, &day) || w[2].len != 4 ||
        !number(w[2].s, 4, &year) || !zone_of(w[4].s, w[4].len, &offset) ||
        !clock_of(w[3].s, w[3].len, &seconds))
        return 0;
    *stamp = days_from_epoch(year, month, day) * 86400 + seconds + offset;
    return 1;
}

/* Exactly "d-Mon-yyyy hh:mm:ss +zzzz", one leading space allowed. */
static int internal_date(const char *s, size_t len, long long *stamp)
{
    if (len > 0 && s[0] == ' ') {
        s++;
        len--;
    }
    /* The day has one or two digits and the rest is 24 bytes, so "01-Jan-2024 05:19:49 +0000" must
       be 26 long. The length is tested before the fixed offsets below are read. */
    size_t d = len > 1 && is_digit((unsigned char)s[1]) ? 2 : 1;
    if (len != d + 24)
        return 0;
    const char *p = s + d;
    long long day, year, h, m, sec, offset;
    int month = month_of(p + 1, 3);
    if (!number(s, d, &day) || p[0] != '-' || month == 0 || p[4] != '-' ||
        !number(p + 5, 4, &year) || p[9] != ' ' || !number(p + 10, 2, &h) || p[12] != ':' ||
        !number(p + 13, 2, &m) || p[15] != ':' || !number(p + 16, 2, &sec) || p[18] != ' ' ||
        !zone_of(p + 19, 5, &offset))
        return 0;
    for (int i = 1; i <= 3; i++) {
        unsigned char c = (unsigned char)p[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return 0;
    }
    *stamp = days_from_epoch(year, month, day) * 86400 + h * 3600 + m * 60 + sec + offset;
    return 1;
}

enum rd_result rd_unix_time(const char *value, size_t len, long long *stamp)
{
    if (len == 0)
        return RD_NONE;
    /* The forms cannot be confused: the first needs five words, the second has three at most. */
    if (plain_date(value, len, stamp) || internal_date(value, len, stamp))
        return RD_TIME;
    return RD_UNHANDLED;
}
