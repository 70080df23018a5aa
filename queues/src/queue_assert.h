/* Assertions on the library's invariants. They stay on in release builds: a
 * broken list or a failed condition primitive would otherwise lose or corrupt
 * messages shared with the other copy of the library. */
#ifndef ZENNO_QUEUES_QUEUE_ASSERT_H
#define ZENNO_QUEUES_QUEUE_ASSERT_H

void a_assert_fail(const char *condition, const char *unit, int line, const char *function)
    __attribute__((noreturn));

/* Prints "<unit>:<line>: <function>: Assertion `<condition>' failed." and
 * aborts. */
#define A_ASSERT(condition)                                                  \
    ((condition) ? (void)0 : a_assert_fail(#condition, __FILE__, __LINE__, __func__))

#endif
