/*
 * Ties the signals of a WebKit web extension to a RenderHost, which runs the application's render
 * side. StartWebProcess makes the one WebProcess, whose Start attaches the loop and then connects
 * the signals. A new page starts the engine if needed and gets a browser and a main frame; each
 * cleared window object then replaces the context of its frame. Messages from the view are
 * delivered to the host, and what the host sends goes back through SendToView, which finds the
 * page by browser id in pages_.
 */
#include "webkit/web_process/web_process.h"

#include <map>
#include <string>

#include "common/named_threads.h"
#include "webkit/common/glib_loop.h"
#include "webkit/common/user_message.h"
#include "webkit/render/jsc_private.h"
#include "webkit/render/page_globals.h"
#include "webkit/render/render_host.h"

namespace runtime::webkit {

namespace {

// The frame's global context for the C API, under the frame's GObject
// context (webkit_frame_get_js_context). Kept alive by the frame; a context
// made from it retains it.
JSGlobalContextRef FrameGlobal(WebKitFrame* frame) {
  JSCContext* context = webkit_frame_get_js_context(frame);
  if (!context) return nullptr;
  JSGlobalContextRef global = jscContextGetJSContext(context);
  // WebKit hands over a reference to the context object, so it is dropped here; `global` is
  // returned without a reference of its own.
  g_object_unref(context);
  return global;
}

// Deprecated in this API version for the 6.0 one, which this build does not use.
WebKitFrame* MainFrame(WebKitWebPage* page) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

class WebProcess : public RenderHostClient {
 public:
  WebProcess(WebKitWebExtension* extension, CefRefPtr<CefApp> app)
      : extension_(extension), host_(app, this) {}

  bool Start() {
    // Comes first, so a failure returns before any hook, thread or signal handler is in place.
    if (!renderer_.Attach(TID_RENDERER)) return false;
    // Set before the signals are connected, so that the first context created already gets its
    // console.
    host_.SetContextHook(
        [this](CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context) {
          InstallConsole(&host_, context);
        });
    runtime::common::StartThread(TID_IO);
    g_signal_connect(extension_, "page-created", G_CALLBACK(OnPageCreated), this);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(OnWindowObjectCleared), this);
    return true;
  }

  // RenderHostClient
  bool OnSendProcessMessage(int browser_id, CefProcessId target,
                            CefRefPtr<CefProcessMessage> message) override {
    if (target != PID_BROWSER) return false;
    return SendToView(browser_id, message->GetName().ToString().c_str(),
                      ArgumentsToVariant(message->GetArgumentList()));
  }

  void OnConsoleMessage(int browser_id, ConsoleLevel level, const std::string& message,
                        const std::string& source, int line) override {
    // The types in "(bssi)" are the message's format and the receiver has to read the same ones:
    // error flag, text, source, line.
    SendToView(
        browser_id, kConsoleMessage,
        g_variant_new("(bssi)", level == CONSOLE_ERROR, message.c_str(), source.c_str(), line));
  }

  void OnLoadURL(int browser_id, int64, const std::string& url) override {
    SendToView(browser_id, kLoadURLMessage, g_variant_new("(s)", url.c_str()));
  }

 private:
  // Takes over a floating `parameters` on both paths: the new message sinks it, and without a page
  // the sink and unref free it.
  bool SendToView(int browser_id, const char* name, GVariant* parameters) {
    auto it = pages_.find(browser_id);
    if (it == pages_.end()) {
      g_variant_unref(g_variant_ref_sink(parameters));
      return false;
    }
    webkit_web_page_send_message_to_view(it->second, webkit_user_message_new(name, parameters),
                                         nullptr, nullptr, nullptr);
    return true;
  }

  // The engine starts with the first page: WebKit's engine is known from a frame.
  bool EnsureStarted(WebKitWebPage* page) {
    // Only the first page gets past this line. The engine joins the context group of that page's
    // global; without a global this returns false, and the page gets neither a browser nor signal
    // handlers.
    if (host_.IsRunning()) return true;
    JSGlobalContextRef global = FrameGlobal(MainFrame(page));
    return global && host_.Start(JSContextGetGroup(global));
  }

  static void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
    WebProcess* self = static_cast<WebProcess*>(data);
    if (!self->EnsureStarted(page)) return;
    int id = static_cast<int>(webkit_web_page_get_id(page));
    // Entered before CreateBrowser, so that a message sent for this id during that call finds its
    // page.
    self->pages_[id] = page;
    self->host_.CreateBrowser(id);
    // The main frame exists before its first document: navigations ask for it.
    WebKitFrame* main = MainFrame(page);
    const char* uri = webkit_frame_get_uri(main);
    self->host_.CreateFrame(id, static_cast<int64>(webkit_frame_get_id(main)), -1, uri ? uri : "",
                            true);
    g_signal_connect(page, "user-message-received", G_CALLBACK(OnUserMessage), self);
    g_signal_connect(page, "console-message-sent", G_CALLBACK(OnConsole), self);
    // pages_ holds plain pointers and doesn't keep pages alive; this callback removes the entry
    // when the page goes.
    g_object_weak_ref(G_OBJECT(page), OnPageGone, self);
  }

  // The page is already being disposed of, so it is only compared by address and not asked for its
  // id.
  static void OnPageGone(gpointer data, GObject* page) {
    WebProcess* self = static_cast<WebProcess*>(data);
    for (auto it = self->pages_.begin(); it != self->pages_.end(); ++it) {
      if (G_OBJECT(it->second) != page) continue;
      int id = it->first;
      // Erased before the browser is destroyed, so that a message sent meanwhile finds no page
      // instead of a dead one. The id was copied first because erasing invalidates the iterator.
      self->pages_.erase(it);
      self->host_.DestroyBrowser(id);
      return;
    }
  }

  // Carries the ids to OnFrameGone, where the frame itself can no longer be asked. Each weak
  // reference owns one, and the callback deletes it.
  struct FrameRef {
    WebProcess* self;
    int browser_id;
    int64 frame_id;
  };

  static void OnFrameGone(gpointer data, GObject*) {
    FrameRef* ref = static_cast<FrameRef*>(data);
    ref->self->host_.DestroyFrame(ref->browser_id, ref->frame_id);
    delete ref;
  }

  static void OnWindowObjectCleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                                    gpointer data) {
    WebProcess* self = static_cast<WebProcess*>(data);
    int id = static_cast<int>(webkit_web_page_get_id(page));
    // A page whose engine didn't start has no browser, and its documents are passed over.
    if (!self->host_.GetBrowser(id)) return;
    int64 frame_id = static_cast<int64>(webkit_frame_get_id(frame));
    const char* uri = webkit_frame_get_uri(frame);
    std::string url = uri ? uri : "";
    if (!self->host_.GetFrame(id, frame_id)) {
      bool is_main = webkit_frame_is_main_frame(frame);
      // A child frame gets the main frame as its parent, even when it is nested deeper.
      int64 parent = is_main ? -1 : static_cast<int64>(webkit_frame_get_id(MainFrame(page)));
      if (!self->host_.CreateFrame(id, frame_id, parent, url, is_main)) return;
      if (!is_main)
        g_object_weak_ref(G_OBJECT(frame), OnFrameGone, new FrameRef{self, id, frame_id});
    }
    // The old document's context goes under the old URL.
    self->host_.ReleaseContext(id, frame_id);
    // Set between releasing and creating, so the new context is created with its frame already at
    // the new URL.
    self->host_.SetFrameURL(id, frame_id, url);
    self->host_.CreateContext(id, frame_id, FrameGlobal(frame));
  }

  // TRUE tells WebKit that the message was handled; FALSE leaves it to other handlers. The
  // navigation question is compared first, because it needs a reply and not a delivery.
  static gboolean OnUserMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer data) {
    WebProcess* self = static_cast<WebProcess*>(data);
    int id = static_cast<int>(webkit_web_page_get_id(page));
    const char* name = webkit_user_message_get_name(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (g_strcmp0(name, kBeforeNavigationMessage) == 0) {
      self->BeforeNavigation(page, id, message, parameters);
      return TRUE;
    }
    if (IsEngineMessage(name)) return FALSE;
    CefRefPtr<CefProcessMessage> cef = MessageFromVariant(name, parameters);
    if (cef) self->host_.DeliverMessage(id, PID_BROWSER, cef);
    return TRUE;
  }

  void BeforeNavigation(WebKitWebPage* page, int id, WebKitUserMessage* message,
                        GVariant* parameters) {
    // Stays false when the parameters don't have the expected types, so the navigation is then
    // allowed.
    bool cancel = false;
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssibbb)"))) {
      const char *url, *method;
      gint32 type;
      gboolean redirect, main, gesture;
      // "&s" lends pointers into `parameters`, so the two strings must not be freed and are valid
      // only as long as it is.
      g_variant_get(parameters, "(&s&sibbb)", &url, &method, &type, &redirect, &main, &gesture);
      // A link "clicked" by no one (a script's click(), an animation's) is no
      // click: the application sees it as any other navigation.
      if (type == NAVIGATION_LINK_CLICKED && !gesture) type = NAVIGATION_OTHER;
      CefRefPtr<CefRequest> request = CefRequest::Create();
      request->SetURL(url);
      request->SetMethod(method);
      // Navigations of a child frame are decided for the main frame: WebKit
      // does not say which child navigates.
      int64 frame_id = static_cast<int64>(webkit_frame_get_id(MainFrame(page)));
      cancel = host_.BeforeNavigation(id, frame_id, request,
                                      static_cast<cef_navigation_type_t>(type), redirect);
      (void)main;
    }
    // Sent on both paths, so the asking side gets an answer even when the parameters couldn't be
    // read.
    webkit_user_message_send_reply(
        message, webkit_user_message_new(kBeforeNavigationMessage, g_variant_new("(b)", cancel)));
  }

  static void OnConsole(WebKitWebPage* page, WebKitConsoleMessage* message, gpointer data) {
    WebProcess* self = static_cast<WebProcess*>(data);
    // console.* calls have reached the driver already, with all their arguments.
    if (webkit_console_message_get_source(message) == WEBKIT_CONSOLE_MESSAGE_SOURCE_CONSOLE_API)
      return;
    WebKitConsoleMessageLevel level = webkit_console_message_get_level(message);
    // Only two levels are passed on, and warnings count as errors.
    bool error = level == WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR ||
                 level == WEBKIT_CONSOLE_MESSAGE_LEVEL_WARNING;
    // Copied because a prefix may be added below: an uncaught "TypeError: x" becomes "Uncaught
    // TypeError: x", while a text that already begins with "Uncaught" or "Unhandled" is kept.
    std::string text = webkit_console_message_get_text(message);
    const char* source = webkit_console_message_get_source_id(message);
    // An exception nobody caught reads as the test kit reports one ("Uncaught ...").
    if (webkit_console_message_get_source(message) == WEBKIT_CONSOLE_MESSAGE_SOURCE_JAVASCRIPT &&
        level == WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR && text.compare(0, 8, "Uncaught") != 0 &&
        text.compare(0, 9, "Unhandled") != 0)
      text = "Uncaught " + text;
    self->OnConsoleMessage(static_cast<int>(webkit_web_page_get_id(page)),
                           error ? CONSOLE_ERROR : CONSOLE_LOG, text, source ? source : "",
                           static_cast<int>(webkit_console_message_get_line(message)));
  }

  WebKitWebExtension* extension_;
  GLibLoop renderer_;
  RenderHost host_;
  std::map<int, WebKitWebPage*> pages_;
};

}  // namespace

// Works once per process: the pointer is set before Start runs, so a later call returns false
// whatever the first one returned.
bool StartWebProcess(WebKitWebExtension* extension, CefRefPtr<CefApp> application) {
  // Lives as long as the web process, which ends without unwinding.
  static WebProcess* process = nullptr;
  if (process) return false;
  process = new WebProcess(extension, application);
  return process->Start();
}

}  // namespace runtime::webkit
