// The log takes a Mutex_posix for every line, so a failing mutex call is
// reported on standard error only.
#pragma once

#include "orvellib/check.h"

#define ORVELLIB_MUTEX_CHECK(expression) \
  ((expression)                          \
       ? static_cast<void>(0)            \
       : ::orvellib::detail::assertionFailed(#expression, __FILE__, __func__, __LINE__, false))
