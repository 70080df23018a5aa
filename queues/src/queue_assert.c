/*
 * Prints the failed check to stderr and aborts, so control never comes back to the caller.
 */
#include "queue_assert.h"

#include <stdio.h>
#include <stdlib.h>

void a_assert_fail(const char *condition, const char *unit, int line, const char *function)
{
    fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", unit, line, function, condition);
    fflush(stderr);
    abort();
}
