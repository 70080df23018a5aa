// The queue library's allocator context of the helper, shared with the Core's
// copy of the library by address.
#pragma once

#include "queues/a_context.h"

// Set by the first `startup` in the process (renderer thread) and kept for the
// life of the process; the core threads started after it only read it.
extern a_context_t* g_acontext;
