// CefRenderProcessHost on WebKit: the "render process" is a WebKitWebContext
// whose web processes load the extension modules of one directory (the
// launch command line's program, or the directory holding it). Each browser
// is a WebKitWebView in a GtkApplicationWindow.
//
// Switches of the launch command line this engine reads: --window-size=WxH,
// --screenshot=FILE (a PNG of the view when the page has loaded, and again
// when the host closes).
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <webkit2/webkit2.h>

#include "runtime/cef_browser_host.h"
#include "runtime/cef_task.h"
#include "webkit/browser/acceleration.h"
#include "webkit/browser/browser_runtime.h"
#include "webkit/browser/desktop_languages.h"
#include "webkit/browser/document_view.h"
#include "webkit/browser/load_error.h"
#include "webkit/browser/scheme_bridge.h"
#include "webkit/common/user_message.h"

namespace runtime::webkit {

namespace {

cef_navigation_type_t NavigationType(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NAVIGATION_LINK_CLICKED;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NAVIGATION_FORM_SUBMITTED;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NAVIGATION_BACK_FORWARD;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NAVIGATION_RELOAD;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NAVIGATION_FORM_RESUBMITTED;
    default: return NAVIGATION_OTHER;
  }
}

// The extension directory for a program path: itself when a directory.
std::string ExtensionDirectory(const std::string& program) {
  struct stat st;
  if (stat(program.c_str(), &st) != 0) return std::string();
  if (S_ISDIR(st.st_mode)) return program;
  size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

class ReadyTask;

class WebKitProcessHost : public CefRenderProcessHost {
 public:
  WebKitProcessHost(CefRefPtr<CefRenderProcessHostClient> client, const std::string& directory,
                    CefRefPtr<CefCommandLine> command_line)
      : client_(client) {
    std::string size = command_line->GetSwitchValue("window-size").ToString();
    if (std::sscanf(size.c_str(), "%dx%d", &width_, &height_) != 2 || width_ <= 0 || height_ <= 0) {
      width_ = 1024;
      height_ = 768;
    }
    screenshot_ = command_line->GetSwitchValue("screenshot").ToString();
    context_ = webkit_web_context_new();
    // The sandbox stays off (the 4.1 default): the Core runs in the web
    // process and needs the network, its directories and the session bus.
    webkit_web_context_set_web_extensions_directory(context_, directory.c_str());
    RegisterSchemes(context_);
    std::vector<std::string> languages = DesktopLanguages();
    if (!languages.empty()) {
      std::vector<const char*> names;
      for (const std::string& tag : languages) names.push_back(tag.c_str());
      names.push_back(nullptr);
      webkit_web_context_set_preferred_languages(context_, names.data());
    }
  }

  ~WebKitProcessHost() override {
    if (context_) g_object_unref(context_);
  }

  int CreateBrowser() override {
    if (closed_ || terminated_) return 0;
    int id = next_id_++;
    View& v = views_[id];
    v.host = this;
    v.id = id;
    v.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr));
    // A page that is navigated away from ends (its context is released and
    // its Core connections close) instead of waiting in the back/forward cache.
    WebKitSettings* settings = webkit_web_view_get_settings(v.view);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, MachineAcceleration());
#ifndef NDEBUG
    // The remote inspector, for developers' builds only.
    webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
    v.window = gtk_application_window_new(Application());
    gtk_window_set_default_size(GTK_WINDOW(v.window), width_, height_);
    gtk_window_set_title(GTK_WINDOW(v.window), "Zenno");
    // The overlay carries the browser's document view over the page.
    v.overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(v.overlay), GTK_WIDGET(v.view));
    gtk_container_add(GTK_CONTAINER(v.window), v.overlay);
    g_signal_connect(v.view, "user-message-received", G_CALLBACK(OnUserMessage), &v);
    g_signal_connect(v.view, "load-changed", G_CALLBACK(OnLoadChanged), &v);
    g_signal_connect(v.view, "load-failed", G_CALLBACK(OnLoadFailed), &v);
    g_signal_connect(v.view, "decide-policy", G_CALLBACK(OnDecidePolicy), &v);
    // Before WebKit's own handlers (the class's): a drop is marked first.
    g_signal_connect(v.view, "drag-drop", G_CALLBACK(OnDragDrop), &v);
    g_signal_connect(v.view, "button-press-event", G_CALLBACK(OnInput), &v);
    g_signal_connect(v.view, "key-press-event", G_CALLBACK(OnInput), &v);
    g_signal_connect(v.view, "notify::title", G_CALLBACK(OnTitle), &v);
    g_signal_connect(v.view, "web-process-terminated", G_CALLBACK(OnTerminated), &v);
    g_signal_connect(v.window, "delete-event", G_CALLBACK(OnDelete), &v);
    gtk_widget_show_all(v.window);
    return id;
  }

  bool LoadURL(int browser_id, const CefString& url) override {
    View* v = Find(browser_id);
    if (!v) return false;
    v->requested = url.ToString();
    webkit_web_view_load_uri(v->view, v->requested.c_str());
    return true;
  }

  bool SendProcessMessage(int browser_id, CefRefPtr<CefProcessMessage> message) override {
    View* v = Find(browser_id);
    if (!v || !message) return false;
    std::string name = message->GetName().ToString();
    if (IsEngineMessage(name.c_str())) return false;
    webkit_web_view_send_message_to_page(
        v->view,
        webkit_user_message_new(name.c_str(), ArgumentsToVariant(message->GetArgumentList())),
        nullptr, nullptr, nullptr);
    return true;
  }

  bool DestroyBrowser(int browser_id) override {
    View* v = Find(browser_id);
    if (!v) return false;
    DestroyView(v);
    views_.erase(browser_id);
    client_->OnBrowserDestroyed(this, browser_id);
    return true;
  }

  int Close() override {
    if (closed_) return 0;
    if (!screenshot_.empty() && !terminated_)
      for (auto& entry : views_) SnapshotNow(&entry.second);
    closed_ = true;
    for (auto& entry : views_) DestroyView(&entry.second);
    views_.clear();
    return 0;
  }

  bool ShowDocument(int browser_id, const CefString& html, int memory_limit_mib) override {
    DocumentView* document = Document(browser_id);
    if (!document) return false;
    document->Show(html.ToString(), memory_limit_mib);
    return true;
  }

  bool PlaceDocument(int browser_id, int x, int y, int width, int height, bool visible) override {
    DocumentView* document = Document(browser_id);
    if (!document) return false;
    document->Place(x, y, width, height, visible);
    return true;
  }

  bool DocumentAction(int browser_id, const CefString& action,
                      const CefString& argument) override {
    DocumentView* document = Document(browser_id);
    if (!document) return false;
    document->Act(action.ToString(), argument.ToString());
    return true;
  }

  int GetProcessId() override { return 0; }
  bool IsConnected() override { return !closed_ && !terminated_; }

  void Ready() {
    if (!closed_) client_->OnRenderProcessReady(this);
  }

 private:
  struct View {
    WebKitProcessHost* host = nullptr;
    int id = 0;
    GtkWidget* window = nullptr;
    GtkWidget* overlay = nullptr;
    WebKitWebView* view = nullptr;
    std::unique_ptr<DocumentView> document;  // made when first asked for
    bool committed = false;
    bool failed = false;
    std::string requested;  // the URL asked for, as given
    gint64 dropped_at = 0;  // when something was last dropped on the view (monotonic µs)
  };

  // How long after a drop a navigation counts as the drop's: WebKit navigates
  // to a dropped URL once the page has not taken the drop, a few round trips
  // to the web process later. Input of any other kind ends it sooner.
  static constexpr gint64 kDropNavigationWindow = 5 * G_USEC_PER_SEC;

  static bool AfterDrop(const View* v) {
    return v->dropped_at && g_get_monotonic_time() - v->dropped_at < kDropNavigationWindow;
  }

  View* Find(int id) {
    auto it = views_.find(id);
    return closed_ || it == views_.end() ? nullptr : &it->second;
  }

  // The browser's document view, made on first use.
  DocumentView* Document(int browser_id) {
    View* v = Find(browser_id);
    if (!v || !v->window) return nullptr;
    if (!v->document) {
      CefRefPtr<WebKitProcessHost> self(this);
      int id = v->id;
      v->document = std::make_unique<DocumentView>(
          GTK_OVERLAY(v->overlay), v->view,
          [self, id](const std::string& event, const std::string& detail) {
            if (self->Find(id)) self->client_->OnDocumentEvent(self.get(), id, event, detail);
          },
          [self, id](const std::string& url) {
            if (self->Find(id)) self->client_->OnDocumentLinkClicked(self.get(), id, url);
          });
    }
    return v->document.get();
  }

  void DestroyView(View* v) {
    if (!v->window) return;
    v->document.reset();
    g_signal_handlers_disconnect_by_data(v->view, v);
    g_signal_handlers_disconnect_by_data(v->window, v);
    gtk_widget_destroy(v->window);
    v->window = nullptr;
    v->view = nullptr;
  }

  // `url` is named as it is when `exact` (a refused redirect's target), else
  // the first load is named as it was asked for (WebKit names it resolved).
  void LoadError(View* v, const char* url, cef_errorcode_t error, bool exact = false) {
    if (v->failed) return;
    v->failed = true;
    std::string name =
        !exact && !v->committed && !v->requested.empty() ? v->requested : (url ? url : "");
    client_->OnLoadError(this, v->id, 0, true, name, error);
  }

  static gboolean OnUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    View* v = static_cast<View*>(data);
    CefRefPtr<WebKitProcessHost> self(v->host);
    const char* name = webkit_user_message_get_name(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (g_strcmp0(name, kConsoleMessage) == 0) {
      if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bssi)"))) {
        gboolean error;
        const char *text, *source;
        gint32 line;
        g_variant_get(parameters, "(b&s&si)", &error, &text, &source, &line);
        self->client_->OnConsoleMessage(self.get(), v->id, error, text, source, line);
      }
      return TRUE;
    }
    if (g_strcmp0(name, kLoadURLMessage) == 0) {
      const char* url = nullptr;
      if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)")))
        g_variant_get(parameters, "(&s)", &url);
      if (url && *url)
        webkit_web_view_load_uri(v->view, url);
      else
        webkit_web_view_reload(v->view);
      return TRUE;
    }
    if (IsEngineMessage(name)) return TRUE;
    CefRefPtr<CefProcessMessage> cef = MessageFromVariant(name, parameters);
    if (cef) self->client_->OnProcessMessageReceived(self.get(), v->id, cef);
    return TRUE;
  }

  // Whether the client lets the main frame, past its first load, show `url`.
  bool MainFrameMayGo(View* v, const char* url) {
    return !v->committed || client_->OnMainFrameNavigation(this, v->id, url ? url : "");
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    View* v = static_cast<View*>(data);
    CefRefPtr<WebKitProcessHost> self(v->host);
    if (event == WEBKIT_LOAD_STARTED) {
      v->failed = false;
    } else if (event == WEBKIT_LOAD_COMMITTED) {
      // A document that came without a response to refuse (about:blank, say)
      // gives way to the first page at once.
      if (!self->MainFrameMayGo(v, webkit_web_view_get_uri(view))) {
        webkit_web_view_load_uri(view, v->requested.c_str());
        return;
      }
      v->committed = true;
      WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
      WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
      if (response && webkit_uri_response_get_status_code(response) >= 400)
        self->LoadError(v, webkit_web_view_get_uri(view), ERR_HTTP_RESPONSE_CODE_FAILURE);
    } else if (event == WEBKIT_LOAD_FINISHED && !v->failed) {
      self->client_->OnLoadEnd(self.get(), v->id, 0, true, webkit_web_view_get_uri(view));
      if (!self->screenshot_.empty() && self->Find(v->id)) self->Snapshot(v, nullptr);
    }
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                               gpointer data) {
    View* v = static_cast<View*>(data);
    cef_errorcode_t code = LoadErrorCode(error);
    // A later navigation that is cancelled leaves the document as it was.
    if (code == ERR_ABORTED && v->committed) return TRUE;
    v->host->LoadError(v, uri, code);
    return TRUE;
  }

  struct Decision {
    CefRefPtr<WebKitProcessHost> host;
    int view_id;
    WebKitPolicyDecision* decision;
    bool new_window;
    bool main_first_load;
    std::string url;
  };

  static gboolean OnDragDrop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data) {
    static_cast<View*>(data)->dropped_at = g_get_monotonic_time();
    return FALSE;  // WebKit hands the drop to the page
  }

  static gboolean OnInput(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<View*>(data)->dropped_at = 0;
    return FALSE;
  }

  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    View* v = static_cast<View*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // The main frame's new document is refused before it replaces the page;
      // only here does WebKit tell the main frame from the others.
      WebKitResponsePolicyDecision* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      const char* url =
          webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (v->host->MainFrameMayGo(v, url)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // What a drop would load is refused before anyone is asked: a dropped
    // page must not replace the window, nor a dropped link open a browser.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && AfterDrop(v)) {
      v->dropped_at = 0;
      webkit_policy_decision_ignore(decision);
      std::fprintf(stderr, "zenno-shell: a drop does not navigate the window\n");
      return TRUE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* url = webkit_uri_request_get_uri(request);
    const char* method = webkit_uri_request_get_http_method(request);
    // The render side's OnBeforeNavigation decides, as in CEF.
    Decision* pending = new Decision{v->host,
                                     v->id,
                                     WEBKIT_POLICY_DECISION(g_object_ref(decision)),
                                     type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                                     !v->committed,
                                     url ? url : ""};
    GVariant* parameters = g_variant_new(
        "(ssibbb)", url ? url : "", method ? method : "GET",
        static_cast<int>(NavigationType(webkit_navigation_action_get_navigation_type(action))),
        webkit_navigation_action_is_redirect(action), !pending->new_window,
        webkit_navigation_action_is_user_gesture(action));
    webkit_web_view_send_message_to_page(
        view, webkit_user_message_new(kBeforeNavigationMessage, parameters), nullptr, OnDecided,
        pending);
    return TRUE;
  }

  static void OnDecided(GObject* source, GAsyncResult* result, gpointer data) {
    Decision* pending = static_cast<Decision*>(data);
    WebKitUserMessage* reply =
        webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    bool cancel = false;
    if (reply) {
      GVariant* parameters = webkit_user_message_get_parameters(reply);
      if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        g_variant_get(parameters, "(b)", &cancel);
      g_object_unref(reply);
    }
    // The refusal names the page refused (a redirect's target), before the
    // ignored decision fails the load under the URL it started with.
    View* v = pending->host->Find(pending->view_id);
    if (cancel && v && pending->main_first_load && !pending->new_window)
      pending->host->LoadError(v, pending->url.c_str(), ERR_ABORTED, true);
    // Pages open no other windows; a new window's link goes through the rule only.
    if (cancel || pending->new_window)
      webkit_policy_decision_ignore(pending->decision);
    else
      webkit_policy_decision_use(pending->decision);
    g_object_unref(pending->decision);
    delete pending;
  }

  static void OnTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
    View* v = static_cast<View*>(data);
    const char* title = webkit_web_view_get_title(view);
    gtk_window_set_title(GTK_WINDOW(v->window), title && *title ? title : "Zenno");
  }

  static void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                           gpointer data) {
    View* v = static_cast<View*>(data);
    CefRefPtr<WebKitProcessHost> self(v->host);
    if (self->closed_ || self->terminated_) return;
    self->terminated_ = true;
    // WebKit names no exit status or signal.
    self->client_->OnRenderProcessTerminated(
        self.get(),
        reason == WEBKIT_WEB_PROCESS_CRASHED ? TS_PROCESS_CRASHED : TS_PROCESS_WAS_KILLED, 0);
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
    // The person closed the window: the run ends as on shutdown.
    CefQuitMessageLoop();
    return TRUE;
  }

  struct Shot {
    std::string path;
    bool* done;
  };

  void Snapshot(View* v, bool* done) {
    webkit_web_view_get_snapshot(v->view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, OnSnapshot,
                                 new Shot{screenshot_, done});
  }

  static void OnSnapshot(GObject* source, GAsyncResult* result, gpointer data) {
    Shot* shot = static_cast<Shot*>(data);
    GError* error = nullptr;
    cairo_surface_t* surface =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (surface) {
      if (cairo_surface_write_to_png(surface, shot->path.c_str()) != CAIRO_STATUS_SUCCESS)
        std::fprintf(stderr, "zenno-shell: cannot write %s\n", shot->path.c_str());
      cairo_surface_destroy(surface);
    } else {
      std::fprintf(stderr, "zenno-shell: no screenshot: %s\n", error ? error->message : "");
      g_clear_error(&error);
    }
    if (shot->done) *shot->done = true;
    delete shot;
  }

  // The run's loop has ended: the main context is turned here until the
  // picture is written (or five seconds pass).
  void SnapshotNow(View* v) {
    bool done = false;
    Snapshot(v, &done);
    gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!done && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
  }

  CefRefPtr<CefRenderProcessHostClient> client_;
  WebKitWebContext* context_ = nullptr;
  std::map<int, View> views_;
  int next_id_ = 1;
  int width_ = 1024, height_ = 768;
  std::string screenshot_;
  bool closed_ = false;
  bool terminated_ = false;

  IMPLEMENT_REFCOUNTING(WebKitProcessHost);
};

class ReadyTask : public CefTask {
 public:
  explicit ReadyTask(CefRefPtr<WebKitProcessHost> host) : host_(host) {}
  void Execute() override { host_->Ready(); }

 private:
  CefRefPtr<WebKitProcessHost> host_;
  IMPLEMENT_REFCOUNTING(ReadyTask);
};

}  // namespace

}  // namespace runtime::webkit

CefRefPtr<CefRenderProcessHost> CefRenderProcessHost::Launch(
    CefRefPtr<CefCommandLine> command_line, CefRefPtr<CefRenderProcessHostClient> client) {
  if (!command_line || !client || !runtime::webkit::Application() || !CefCurrentlyOn(TID_UI))
    return nullptr;
  std::string directory =
      runtime::webkit::ExtensionDirectory(command_line->GetProgram().ToString());
  if (directory.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  runtime::webkit::WebKitProcessHost* host =
      new runtime::webkit::WebKitProcessHost(client, directory, command_line);
  CefRefPtr<CefRenderProcessHost> result(host);
  CefPostTask(TID_UI, new runtime::webkit::ReadyTask(host));
  return result;
}
