#include "webkit/browser/document_view.h"

#include <cstdlib>

#include "webkit/browser/acceleration.h"

namespace runtime::webkit {

namespace {

// Where a document handed over as a string lives: no origin of anyone's.
constexpr char kBlank[] = "about:blank";

bool IsOwnDocument(const char* url) {
  return url && (g_strcmp0(url, kBlank) == 0 || g_str_has_prefix(url, "about:blank#"));
}

// Ctrl+C, Ctrl+A and Ctrl+Insert act on the view's own selection.
bool IsSelectionKey(const GdkEventKey* event) {
  if (!(event->state & GDK_CONTROL_MASK)) return false;
  switch (event->keyval) {
    case GDK_KEY_c: case GDK_KEY_C: case GDK_KEY_a: case GDK_KEY_A: case GDK_KEY_Insert:
      return true;
    default:
      return false;
  }
}

// One page of the view's own scrolling: at its end (or start) it says so
// instead of moving, as the reading pane's Space asks.
constexpr char kScrollScript[] =
    "(function (direction) {"
    "  var e = document.scrollingElement || document.documentElement;"
    "  var top = e.scrollTop, max = e.scrollHeight - e.clientHeight;"
    "  if (direction > 0 ? top >= max - 1 : top <= 0) return 'end';"
    "  e.scrollTop = top + direction * Math.max(40, Math.floor(e.clientHeight * 0.875));"
    "  return 'moved';"
    "})(%d)";

// A document that took longer to load keeps its process busy after it:
// the next document gets a new one.
constexpr gint64 kSlowLoad = G_USEC_PER_SEC;

// How long a committed document may load (its images, say) before the
// view shows it as far as it has got.
constexpr guint kShowLoadingMs = 100;

// The scripts of the view's own, out of the document's sight.
constexpr char kWorld[] = "zenno-document-view";

struct ScrollCall {
  DocumentView::EventSink event;
};

void OnScrolled(GObject* source, GAsyncResult* result, gpointer data) {
  ScrollCall* call = static_cast<ScrollCall*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  std::string detail = "end";
  if (value) {
    char* text = jsc_value_to_string(value);
    detail = text ? text : "end";
    g_free(text);
    g_object_unref(value);
  } else {
    g_clear_error(&error);
  }
  call->event("scrolled", detail);
  delete call;
}

// Two frames of the view's own after the document has loaded: the first
// draws it, the second comes once that one is out. Asked for at the commit,
// so that the first frame is the one that follows the load; asked once the
// load has finished, it would wait for the frame after the one the load
// itself brought.
constexpr char kPaintedScript[] =
    "if (document.readyState !== 'complete')"
    "  await new Promise(function (done) {"
    "    window.addEventListener('load', done, { once: true });"
    "  });"
    "await new Promise(function (done) {"
    "  requestAnimationFrame(function () { requestAnimationFrame(done); });"
    "});"
    "return true;";

struct PaintCall {
  DocumentView::EventSink event;
  // The document the call was made for, and the one shown now.
  unsigned document;
  std::shared_ptr<unsigned> shown;
};

void OnPainted(GObject* source, GAsyncResult* result, gpointer data) {
  PaintCall* call = static_cast<PaintCall*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(source), result, &error);
  // A call that failed (its process ended) or that a later document
  // overtook says nothing of what is on screen.
  if (value && call->document == *call->shown) call->event("painted", "");
  if (value) g_object_unref(value);
  g_clear_error(&error);
  delete call;
}

struct PrintCall {
  DocumentView::EventSink event;
  bool failed = false;
};

void OnPrintFailed(WebKitPrintOperation*, GError* error, gpointer data) {
  PrintCall* call = static_cast<PrintCall*>(data);
  call->failed = true;
  call->event("printed", error && error->message ? error->message : "failed");
}

void OnPrintFinished(WebKitPrintOperation* operation, gpointer data) {
  PrintCall* call = static_cast<PrintCall*>(data);
  if (!call->failed) call->event("printed", "ok");
  delete call;
  g_object_unref(operation);
}

}  // namespace

DocumentView::DocumentView(GtkOverlay* overlay, WebKitWebView* main_view, EventSink event,
                           LinkSink link)
    : overlay_(overlay), main_view_(main_view), event_(std::move(event)), link_(std::move(link)) {
  g_signal_connect(overlay_, "get-child-position", G_CALLBACK(OnChildPosition), this);
}

DocumentView::~DocumentView() {
  g_signal_handlers_disconnect_by_data(overlay_, this);
  scrolls_.clear();
  StopShowingLate();
  Drop();
}

void DocumentView::Make(int memory_limit_mib) {
  Drop();
  limit_ = memory_limit_mib;
  // WebKit polls the process's memory and ends it at the kill threshold.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, static_cast<guint>(limit_));
  webkit_memory_pressure_settings_set_kill_threshold(pressure, 1.0);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 0.25);
  // No web extensions directory: the view's processes load nothing of ours.
  context_ = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // The document's own script never runs (markup, handlers, javascript:
  // URLs); the view's scrolling runs in a world of its own.
  webkit_settings_set_enable_javascript_markup(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_html5_database(settings, FALSE);
  webkit_settings_set_enable_html5_local_storage(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, MachineAcceleration());
  webkit_web_view_set_zoom_level(view_, zoom_);
  g_object_ref_sink(view_);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(view_, "key-release-event", G_CALLBACK(OnKey), this);
  g_signal_connect(view_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnTerminated), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
  // Nothing dropped on a mail goes anywhere.
  gtk_drag_dest_unset(GTK_WIDGET(view_));
  gtk_overlay_add_overlay(overlay_, GTK_WIDGET(view_));
  UpdateVisibility();
}

void DocumentView::Drop() {
  if (view_) {
    g_signal_handlers_disconnect_by_data(view_, this);
    webkit_web_view_terminate_web_process(view_);
    if (gtk_widget_has_focus(GTK_WIDGET(view_))) gtk_widget_grab_focus(GTK_WIDGET(main_view_));
    gtk_widget_hide(GTK_WIDGET(view_));
    // Destroyed from the loop, never inside one of its own signals.
    g_idle_add(
        [](gpointer view) -> gboolean {
          gtk_widget_destroy(GTK_WIDGET(view));
          g_object_unref(view);
          return G_SOURCE_REMOVE;
        },
        view_);
    view_ = nullptr;
  }
  if (context_) g_object_unref(context_);
  context_ = nullptr;
  shown_ = false;
  loading_ = false;
  StopShowingLate();
  RunScrolls();
}

void DocumentView::Show(const std::string& html, int memory_limit_mib) {
  if (memory_limit_mib <= 0) memory_limit_mib = 512;
  // A process still busy with the last document (loading, or laying out
  // one that took long to load) is ended rather than waited for.
  if (!view_ || memory_limit_mib != limit_ || loading_ || slow_) Make(memory_limit_mib);
  slow_ = false;
  started_ = g_get_monotonic_time();
  ++*document_;
  // The view shows again once the new document has replaced the old one
  // and loaded.
  shown_ = false;
  loading_ = true;
  StopShowingLate();
  UpdateVisibility();
  webkit_web_view_load_html(view_, html.c_str(), kBlank);
}

void DocumentView::Place(int x, int y, int width, int height, bool visible) {
  rect_ = {x, y, width, height};
  visible_ = visible && width > 0 && height > 0;
  UpdateVisibility();
  gtk_widget_queue_resize(GTK_WIDGET(overlay_));
}

void DocumentView::UpdateVisibility() {
  if (!view_) return;
  bool shown = visible_ && shown_ && (!loading_ || late_);
  gtk_widget_set_visible(GTK_WIDGET(view_), shown);
  // A view that goes away gives the keyboard back to the window's page.
  if (!shown && gtk_widget_has_focus(GTK_WIDGET(view_)))
    gtk_widget_grab_focus(GTK_WIDGET(main_view_));
}

void DocumentView::Act(const std::string& action, const std::string& argument) {
  if (action == "zoom") {
    double factor = std::strtod(argument.c_str(), nullptr);
    zoom_ = factor > 0.1 && factor < 10 ? factor : 1.0;
    if (view_) webkit_web_view_set_zoom_level(view_, zoom_);
    return;
  }
  if (action == "find") {
    find_ = argument;
    if (!view_) return;
    WebKitFindController* find = webkit_web_view_get_find_controller(view_);
    if (find_.empty())
      webkit_find_controller_search_finish(find);
    else
      webkit_find_controller_search(
          find, find_.c_str(),
          WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND, G_MAXUINT);
    return;
  }
  if (action == "scroll") {
    Scroll(argument == "-1" ? -1 : 1);
    return;
  }
  if (action == "print") {
    Print(argument);
    return;
  }
  if (action == "clear") {
    ++*document_;
    shown_ = false;
    loading_ = false;
    StopShowingLate();
    find_.clear();
    if (view_) webkit_web_view_stop_loading(view_);
    UpdateVisibility();
    RunScrolls();
  }
}

void DocumentView::Scroll(int direction) {
  // A key pressed right after the mail was opened scrolls the mail, once
  // it has loaded.
  if (view_ && loading_) {
    scrolls_.push_back(direction);
    return;
  }
  if (!view_ || !shown_) {
    event_("scrolled", "end");
    return;
  }
  char* script = g_strdup_printf(kScrollScript, direction);
  webkit_web_view_evaluate_javascript(view_, script, -1, kWorld, nullptr, nullptr, OnScrolled,
                                      new ScrollCall{event_});
  g_free(script);
}

void DocumentView::RunScrolls() {
  std::vector<int> waiting;
  waiting.swap(scrolls_);
  for (int direction : waiting) {
    if (loading_)
      event_("scrolled", "end");
    else
      Scroll(direction);
  }
}

void DocumentView::WhenPainted() {
  webkit_web_view_call_async_javascript_function(view_, kPaintedScript, -1, nullptr, kWorld,
                                                 nullptr, nullptr, OnPainted,
                                                 new PaintCall{event_, *document_, document_});
}

void DocumentView::Print(const std::string& path) {
  if (!view_ || !shown_) {
    event_("printed", "nothing to print");
    return;
  }
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  PrintCall* call = new PrintCall{event_};
  g_signal_connect(operation, "failed", G_CALLBACK(OnPrintFailed), call);
  g_signal_connect(operation, "finished", G_CALLBACK(OnPrintFinished), call);
  if (path.empty()) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
    return;
  }
  // GTK's file printer writes the PDF where the settings say.
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  webkit_print_operation_print(operation);
}

gboolean DocumentView::OnChildPosition(GtkOverlay*, GtkWidget* widget, GdkRectangle* out,
                                       gpointer data) {
  DocumentView* self = static_cast<DocumentView*>(data);
  if (widget != GTK_WIDGET(self->view_)) return FALSE;
  *out = self->rect_;
  return TRUE;
}

gboolean DocumentView::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer data) {
  DocumentView* self = static_cast<DocumentView*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  bool clicked = webkit_navigation_action_get_navigation_type(action) ==
                     WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                 webkit_navigation_action_is_user_gesture(action);
  // The view's own documents and the places inside them.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && IsOwnDocument(url) &&
      !webkit_navigation_action_is_redirect(action))
    return FALSE;
  // Anything else leaves the view, and only on a person's click; the
  // client says where it goes.
  webkit_policy_decision_ignore(decision);
  if (clicked && url && *url) self->link_(url);
  return TRUE;
}

gboolean DocumentView::OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  DocumentView* self = static_cast<DocumentView*>(data);
  if (IsSelectionKey(event)) return FALSE;
  // The window's keys are the page's: it gets them as if typed there.
  GtkWidget* main = GTK_WIDGET(self->main_view_);
  gtk_widget_grab_focus(main);
  gtk_widget_event(main, reinterpret_cast<GdkEvent*>(event));
  return TRUE;
}

gboolean DocumentView::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  // The page lets go of its own focused element: the keys the view passes on
  // are then the message's, not the list's or a button's.
  static_cast<DocumentView*>(data)->event_("focused", "");
  return FALSE;
}

void DocumentView::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  DocumentView* self = static_cast<DocumentView*>(data);
  if (!self->loading_) return;
  if (event == WEBKIT_LOAD_COMMITTED) {
    self->shown_ = true;
    self->WhenPainted();
    self->late_timer_ = g_timeout_add(kShowLoadingMs, OnLoadingLong, self);
  } else if (event == WEBKIT_LOAD_FINISHED && self->shown_) {
    self->loading_ = false;
    self->StopShowingLate();
    // Shown once loaded: the view's first frame then is the whole document,
    // and the painted frames asked for at the commit start with it.
    self->UpdateVisibility();
    self->slow_ = g_get_monotonic_time() - self->started_ > kSlowLoad;
    if (!self->find_.empty()) self->Act("find", std::string(self->find_));
  }
  // A load that failed leaves nothing to scroll.
  if (event == WEBKIT_LOAD_FINISHED) self->RunScrolls();
}

gboolean DocumentView::OnLoadingLong(gpointer data) {
  DocumentView* self = static_cast<DocumentView*>(data);
  self->late_timer_ = 0;
  self->late_ = true;
  self->UpdateVisibility();
  return G_SOURCE_REMOVE;
}

void DocumentView::StopShowingLate() {
  if (late_timer_) g_source_remove(late_timer_);
  late_timer_ = 0;
  late_ = false;
}

void DocumentView::OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                gpointer data) {
  DocumentView* self = static_cast<DocumentView*>(data);
  // Only this view ends; the next document gets a new one.
  self->Drop();
  self->event_("gone", reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory" : "crashed");
}

gboolean DocumentView::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                     WebKitHitTestResult*, gpointer) {
  // Its menu would offer to open links and reload inside the view.
  return TRUE;
}

}  // namespace runtime::webkit
