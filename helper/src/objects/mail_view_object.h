// The mail view module, `_zenno.createModule("mailview")`: the page's end of
// the mail's own view, which the browser process lays over the reading pane
// and draws in a web process of its own (no native objects there, no script,
// a memory limit). Renderer thread only.
//
//   show(html, memoryLimitMiB)       the finished document to draw
//   place(x, y, width, height, visible)  where it goes, in the page's pixels
//   act(action, argument)            "scroll", "zoom", "find", "print", "clear"
//   listen(callback)                 callback(event, detail) for what becomes
//                                    of the view; the last registration wins
//
// Each request throws when it cannot reach the browser process.
#pragma once

#include "jsbridge/js_callback.h"
#include "jsbridge/js_object_impl.h"
#include "runtime/cef_base.h"
#include "runtime/cef_process_message.h"

class MailViewObject : public JSObjectImpl<MailViewObject> {
 public:
  MailViewObject();

  void show(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void place(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void act(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  void listen(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);

  // The browser process's event for the view; dropped when nobody listens.
  static bool deliverEvent(CefRefPtr<CefProcessMessage> message);

 private:
  IMPLEMENT_REFCOUNTING(MailViewObject);
};
