// The SpiderMonkey port's engine-neutral sources (the browser and frame
// records, the test kit) built for this port: what they call V8ContextImpl is
// the JavaScriptCore one.
#ifndef ZENNO_CEF_SRC_WEBKIT_SHIM_SPIDERMONKEY_V8_CONTEXT_IMPL_H_
#define ZENNO_CEF_SRC_WEBKIT_SHIM_SPIDERMONKEY_V8_CONTEXT_IMPL_H_

#include "webkit/render/v8_context_impl.h"

namespace cefimpl {
using V8ContextImpl = cefwk::V8ContextImpl;
}  // namespace cefimpl

#endif  // ZENNO_CEF_SRC_WEBKIT_SHIM_SPIDERMONKEY_V8_CONTEXT_IMPL_H_
