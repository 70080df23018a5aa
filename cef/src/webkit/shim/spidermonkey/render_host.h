// The test kit, built for this port as well: its RenderHost, which has the
// same name and role in both ports, is the JavaScriptCore one.
#ifndef ZENNO_CEF_SRC_WEBKIT_SHIM_SPIDERMONKEY_RENDER_HOST_H_
#define ZENNO_CEF_SRC_WEBKIT_SHIM_SPIDERMONKEY_RENDER_HOST_H_

#include "webkit/render/render_host.h"

#endif  // ZENNO_CEF_SRC_WEBKIT_SHIM_SPIDERMONKEY_RENDER_HOST_H_
