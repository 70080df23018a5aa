// The test kit's view of the render side, here the JavaScriptCore one: the
// kit's sources are built once per engine against this header.
#ifndef ZENNO_CEF_SRC_WEBKIT_TESTKIT_RENDER_RENDER_HOST_H_
#define ZENNO_CEF_SRC_WEBKIT_TESTKIT_RENDER_RENDER_HOST_H_

#include "webkit/render/render_host.h"

namespace cefimpl {
using RenderHost = cefwk::RenderHost;
using RenderHostClient = cefwk::RenderHostClient;
}  // namespace cefimpl

#endif  // ZENNO_CEF_SRC_WEBKIT_TESTKIT_RENDER_RENDER_HOST_H_
