// Contract checks on how the runtime drives the scheme's handler. A failed
// check names the unit, the function and the condition, then aborts.
#pragma once

#include "orvellib/check.h"

#define ZENNO_SCHEME_CHECK(expression)                                                      \
  ((expression) ? static_cast<void>(0)                                                      \
                : ::orvellib::detail::assertionFailed(#expression, "ZennoScheme", __func__, \
                                                      __LINE__, true))
