// The engine's lines name one unit, "installcore", whichever of its source
// files writes them, and the engine function they belong to.
#pragma once

#include "orvellib/code_logger.h"
#include "orvellib/log_text.h"

#define INSTALLCORE_LOG(log) ::orvellib::CodeLogger((log), "installcore", __func__, __LINE__)

// For a helper that writes a line on behalf of the engine function `function`.
#define INSTALLCORE_LOG_FOR(log, function) \
  ::orvellib::CodeLogger((log), "installcore", (function), __LINE__)

// Outside text in a line (URLs, versions, zip entry names and the paths made
// of them), escaped so that it cannot end the line; valid for the statement.
#define INSTALLCORE_TEXT(text) (::orvellib::escapeForLog(text).c_str())
