// The browsers and frames a render host keeps, by identifier.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_BROWSER_TABLE_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_BROWSER_TABLE_H_

#include <functional>
#include <map>
#include <string>

#include "runtime/cef_base.h"
#include "runtime/cef_types.h"

namespace runtime::webkit {

class BrowserImpl;
class FrameImpl;
class RenderHostBase;

class BrowserTable {
 public:
  // Lets go of a frame's context (and tells the application) before the frame goes.
  typedef std::function<void(BrowserImpl*, FrameImpl*)> ReleaseContext;

  explicit BrowserTable(ReleaseContext release);
  ~BrowserTable();
  BrowserTable(const BrowserTable&) = delete;
  BrowserTable& operator=(const BrowserTable&) = delete;

  // A new browser; null when the identifier is taken.
  CefRefPtr<BrowserImpl> Add(RenderHostBase* host, int browser_id, bool is_popup);
  // Destroys the browser's frames (children first, their contexts released)
  // and forgets it; returns it, or null when unknown.
  CefRefPtr<BrowserImpl> Remove(int browser_id);
  BrowserImpl* Get(int browser_id) const;
  bool empty() const { return browsers_.empty(); }
  int first() const { return browsers_.begin()->first; }

  FrameImpl* FindFrame(int browser_id, int64 frame_id) const;
  // A frame without a context. `parent_id` < 0 (or is_main) makes the main
  // frame. Null when the browser is unknown, the identifier is taken, a main
  // frame exists already, or the parent is unknown.
  FrameImpl* AddFrame(int browser_id, int64 frame_id, int64 parent_id, const std::string& url,
                      bool is_main, const std::string& name);
  // Removes a frame and its children, releasing their contexts.
  void RemoveFrame(int browser_id, int64 frame_id);

 private:
  void RemoveTree(BrowserImpl* browser, FrameImpl* frame);

  ReleaseContext release_;
  std::map<int, CefRefPtr<BrowserImpl>> browsers_;
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_BROWSER_TABLE_H_
