/*
 * Defines the shared pointer, null until `startup` creates the context.
 */
#include "corehost/allocator_context.h"

a_context_t* g_acontext = nullptr;
