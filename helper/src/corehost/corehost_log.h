// The core module, the core thread and the receive thread log under the one
// unit name "CoreObject", with the logging function's name.
#pragma once

#include "orvellib/code_logger.h"
#include "orvellib/log.h"

#define CORE_OBJECT_LOG() ::orvellib::CodeLogger(::orvellib::dlog, "CoreObject", __func__, __LINE__)

// For a helper that writes the lines of the operation `function`.
#define CORE_OBJECT_LOG_IN(function) \
  ::orvellib::CodeLogger(::orvellib::dlog, "CoreObject", (function), __LINE__)
