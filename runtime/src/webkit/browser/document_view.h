// A browser's document view: a second WebKitWebView laid over a rectangle of
// the browser's window (a GtkOverlay child), with a WebKitWebContext of its
// own: no web extension, so none of the native objects; no script in its
// documents; a memory limit past which WebKit ends its web process, which
// ends this view only. It shows documents handed to it as strings with an
// opaque origin and is reused from one to the next. Keys pressed in it go to
// the browser's own view, which keeps the keyboard.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_DOCUMENT_VIEW_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_DOCUMENT_VIEW_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace runtime::webkit {

class DocumentView {
 public:
  // `event(name, detail)` and `link(url)` as CefRenderProcessHostClient's
  // OnDocumentEvent and OnDocumentLinkClicked say.
  using EventSink = std::function<void(const std::string&, const std::string&)>;
  using LinkSink = std::function<void(const std::string&)>;

  DocumentView(GtkOverlay* overlay, WebKitWebView* main_view, EventSink event, LinkSink link);
  ~DocumentView();
  DocumentView(const DocumentView&) = delete;
  DocumentView& operator=(const DocumentView&) = delete;

  void Show(const std::string& html, int memory_limit_mib);
  void Place(int x, int y, int width, int height, bool visible);
  void Act(const std::string& action, const std::string& argument);

 private:
  void Make(int memory_limit_mib);
  void Drop();
  void UpdateVisibility();
  void Scroll(int direction);
  // The scrolls that waited for the document's load: done now, or "end"
  // when there is nothing to scroll.
  void RunScrolls();
  // "painted" once the committed document has loaded and its first frames
  // are out.
  void WhenPainted();
  void Print(const std::string& path);

  static gboolean OnChildPosition(GtkOverlay*, GtkWidget* widget, GdkRectangle* out,
                                  gpointer data);
  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data);
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data);
  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data);
  // A document still loading a while after its commit shows as it is.
  static gboolean OnLoadingLong(gpointer data);
  void StopShowingLate();
  static void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                           gpointer data);
  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                WebKitHitTestResult*, gpointer);

  GtkOverlay* overlay_;
  WebKitWebView* main_view_;
  EventSink event_;
  LinkSink link_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  int limit_ = 0;
  GdkRectangle rect_ = {0, 0, 0, 0};
  bool visible_ = false;
  bool shown_ = false;    // the present document is one handed over
  bool loading_ = false;  // a document handed over has not finished loading
  bool slow_ = false;     // the last document took long to load
  bool late_ = false;     // shown before its load finished, as it took long
  guint late_timer_ = 0;
  gint64 started_ = 0;    // when the present document was handed over
  // Counts the documents handed over (and clears), so that a late answer
  // about an earlier one is told apart.
  std::shared_ptr<unsigned> document_ = std::make_shared<unsigned>(0);
  std::vector<int> scrolls_;  // asked for while the document loads
  double zoom_ = 1.0;
  std::string find_;
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_DOCUMENT_VIEW_H_
