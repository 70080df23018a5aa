// The bridge's contract is "renderer thread only": the engine's values and
// contexts belong to that thread, and a call from any other would corrupt
// them. Its entry points check it, in release builds too; a call on another
// thread writes the unit (the file) and the function to the process log and
// to standard error, then aborts.
#pragma once

#include "orvellib/check.h"
#include "runtime/cef_task.h"

#define JSBRIDGE_CHECK_RENDERER_THREAD() ORVELLIB_CHECK(CefCurrentlyOn(TID_RENDERER))
