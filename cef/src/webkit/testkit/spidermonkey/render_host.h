// The test kit's render side, here the JavaScriptCore one: the kit's source
// names the SpiderMonkey port's header, and is built a second time with this
// one found first.
#ifndef ZENNO_CEF_SRC_WEBKIT_TESTKIT_SPIDERMONKEY_RENDER_HOST_H_
#define ZENNO_CEF_SRC_WEBKIT_TESTKIT_SPIDERMONKEY_RENDER_HOST_H_

#include "webkit/render/render_host.h"

namespace cefimpl {
using RenderHost = cefwk::RenderHost;
using RenderHostClient = cefwk::RenderHostClient;
}  // namespace cefimpl

#endif  // ZENNO_CEF_SRC_WEBKIT_TESTKIT_SPIDERMONKEY_RENDER_HOST_H_
