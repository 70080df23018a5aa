// The desktop module, `_zenno.createModule("desktop")`: opens files of the
// plug-in directory with their default application, and asks the browser
// process for open and save dialogs whose answers come back later to a
// JavaScript callback.
//
// At most one dialog is pending in the whole render process, across all pages
// and modules; while it is, the module that asked is kept alive, so the answer
// reaches its callback even after the page let go of the module. A request
// that cannot be sent throws and leaves nothing pending. Renderer thread only.
#pragma once

#include "jsbridge/js_callback.h"
#include "jsbridge/js_object_impl.h"
#include "runtime/cef_base.h"
#include "runtime/cef_process_message.h"

class DesktopObject : public JSObjectImpl<DesktopObject> {
 public:
  DesktopObject();
  ~DesktopObject() override;

  // open(path): true once the file under the plug-in directory was handed to
  // its default application. A file that opening may run (a desktop entry, a
  // script, anything with an execute bit) is handed to the browser process
  // instead, which asks the user and opens it only with their consent; the
  // call returns true at once all the same, and the answer is logged there.
  void open(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // openDialog(callback[, option]): the callback gets an array of the chosen
  // paths, or null.
  void openDialog(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);
  // saveDialog(callback, flag[, first[, second]]): the callback gets the
  // chosen path, or null.
  void saveDialog(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);

  // The browser process's answers. Whichever arrives completes the pending
  // dialog, shaping the answer its own way; a reply with no arguments is a
  // cancelled dialog (null). With no dialog pending a reply is ignored. Both
  // report the message handled.
  static bool callOpenDialogCallback(CefRefPtr<CefProcessMessage> message);
  static bool callSaveDialogCallback(CefRefPtr<CefProcessMessage> message);

  // Whether a dialog is waiting for its answer.
  static bool dialogPending();

 private:
  // Makes this object the pending one with `callback` in the current context.
  void beginDialog(CefRefPtr<CefV8Value> callback);
  // Back to idle without an answer: the request never reached the browser.
  void abandonDialog();
  // Calls the pending callback with the answer that `shape` makes inside the
  // callback's context, then returns to idle.
  static bool completeDialog(CefRefPtr<CefProcessMessage> message,
                             CefRefPtr<CefV8Value> (*shape)(CefRefPtr<CefListValue> args));

  JsCallback pendingCallback_;

  IMPLEMENT_REFCOUNTING(DesktopObject);
};
