/*
 * Keeps the browsers by identifier and guards the shape of their frame trees. AddFrame admits a
 * frame only under a known parent, and removal by frame or by browser ends in RemoveTree, which
 * takes a subtree down from the leaves and calls release_ for each frame.
 */
#include "webkit/render/browser_table.h"

#include "webkit/render/browser_impl.h"

namespace runtime::webkit {

BrowserTable::BrowserTable(ReleaseContext release) : release_(std::move(release)) {}

BrowserTable::~BrowserTable() {}

CefRefPtr<BrowserImpl> BrowserTable::Add(RenderHostBase* host, int browser_id, bool is_popup) {
  if (browsers_.count(browser_id)) return nullptr;
  CefRefPtr<BrowserImpl> browser = new BrowserImpl(host, browser_id, is_popup);
  browsers_[browser_id] = browser;
  return browser;
}

CefRefPtr<BrowserImpl> BrowserTable::Remove(int browser_id) {
  auto it = browsers_.find(browser_id);
  if (it == browsers_.end()) return nullptr;
  // Holds the browser past the erase, so the caller can still use what is returned.
  CefRefPtr<BrowserImpl> browser = it->second;
  // A parent is always created before its children, so the first frame is a
  // root (the main frame); its tree goes with it, children first.
  while (!browser->frames().empty()) RemoveTree(browser.get(), browser->frames().front().get());
  // Done last, so that Get still finds the browser while release_ runs for its frames.
  browsers_.erase(browser_id);
  return browser;
}

BrowserImpl* BrowserTable::Get(int browser_id) const {
  auto it = browsers_.find(browser_id);
  return it == browsers_.end() ? nullptr : it->second.get();
}

FrameImpl* BrowserTable::FindFrame(int browser_id, int64 frame_id) const {
  BrowserImpl* browser = Get(browser_id);
  return browser ? browser->Find(frame_id) : nullptr;
}

FrameImpl* BrowserTable::AddFrame(int browser_id, int64 frame_id, int64 parent_id,
                                  const std::string& url, bool is_main, const std::string& name) {
  BrowserImpl* browser = Get(browser_id);
  if (!browser || browser->Find(frame_id)) return nullptr;
  // Either sign makes a main frame: a negative parent or the flag. The parent is then set to -1,
  // so no main frame ever appears as somebody's child.
  if (parent_id < 0) is_main = true;
  if (is_main) {
    if (browser->GetMainFrame()) return nullptr;
    parent_id = -1;
  } else if (!browser->Find(parent_id)) {
    return nullptr;
  }
  CefRefPtr<FrameImpl> frame = new FrameImpl(browser, frame_id, parent_id, url, is_main, name);
  browser->AddFrame(frame);
  // Borrowed: the browser's list holds the reference.
  return frame.get();
}

void BrowserTable::RemoveFrame(int browser_id, int64 frame_id) {
  BrowserImpl* browser = Get(browser_id);
  if (FrameImpl* frame = browser ? browser->Find(frame_id) : nullptr) RemoveTree(browser, frame);
}

void BrowserTable::RemoveTree(BrowserImpl* browser, FrameImpl* frame) {
  // Keeps the frame alive through release_ and its removal from the list.
  CefRefPtr<FrameImpl> keep(frame);
  // Starts a new scan after each child, as the recursion erases from the list being walked. The
  // last match wins, so with root 1, its children 2 and 3, and 4 under 2, the order is 3, 4, 2, 1.
  for (;;) {
    FrameImpl* child = nullptr;
    for (const CefRefPtr<FrameImpl>& candidate : browser->frames())
      if (!candidate->IsMain() && candidate->parent_id() == frame->GetIdentifier())
        child = candidate.get();
    if (!child) break;
    RemoveTree(browser, child);
  }
  // Runs while the frame is still valid and listed, so the callback can look it up.
  release_(browser, frame);
  frame->Invalidate();
  browser->RemoveFrame(frame->GetIdentifier());
}

}  // namespace runtime::webkit
