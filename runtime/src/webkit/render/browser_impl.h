// CefBrowser and CefFrame of the render side: plain records kept by the
// render host, the same for every engine port. Used on the renderer thread
// only.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_BROWSER_IMPL_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_BROWSER_IMPL_H_

#include <string>
#include <vector>

#include "runtime/cef_browser.h"
#include "runtime/cef_frame.h"
#include "runtime/cef_v8.h"

namespace runtime::webkit {

class FrameImpl;
class RenderHostBase;

// One browser as the render side sees it. Application code may hold a reference past the browser's
// end; it then finds no frames, and SendProcessMessage returns false.
class BrowserImpl : public CefBrowser {
 public:
  BrowserImpl(RenderHostBase* host, int id, bool is_popup)
      : host_(host), id_(id), is_popup_(is_popup) {}

  int GetIdentifier() override { return id_; }
  // Compares objects, not identifiers.
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
  bool IsPopup() override { return is_popup_; }
  bool HasDocument() override;
  void Reload() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  // Focus is not tracked on this side: the main frame stands in for the focused one, in step with
  // FrameImpl::IsFocused.
  CefRefPtr<CefFrame> GetFocusedFrame() override { return GetMainFrame(); }
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override { return frames_.size(); }
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  // Host side.
  RenderHostBase* host() const { return host_; }
  FrameImpl* Find(int64 frame_id) const;
  // Frames in creation order.
  const std::vector<CefRefPtr<FrameImpl>>& frames() const { return frames_; }
  // Appends without checks. BrowserTable::AddFrame makes sure beforehand that the identifier is
  // free, the parent exists and there is a single main frame.
  void AddFrame(CefRefPtr<FrameImpl> frame) { frames_.push_back(frame); }
  void RemoveFrame(int64 frame_id);
  // The browser is destroyed: no frames, no channel.
  void Detach();

 private:
  // Not owned; null after Detach, so test it before use.
  RenderHostBase* host_;
  int id_;
  bool is_popup_;
  // Kept in creation order, so parents come before their children and the main frame is first.
  // BrowserTable::Remove relies on this.
  std::vector<CefRefPtr<FrameImpl>> frames_;

  IMPLEMENT_REFCOUNTING(BrowserImpl);
};

// One frame of a browser. It outlives its removal if the application still holds it; Invalidate
// then marks it, so that LoadURL and ExecuteJavaScript do nothing.
class FrameImpl : public CefFrame {
 public:
  FrameImpl(CefRefPtr<BrowserImpl> browser, int64 id, int64 parent_id, const std::string& url,
            bool is_main, const std::string& name)
      : browser_(browser),
        id_(id),
        parent_id_(parent_id),
        url_(url),
        name_(name),
        is_main_(is_main) {}

  bool IsValid() override { return valid_; }
  bool IsMain() override { return is_main_; }
  bool IsFocused() override { return is_main_; }
  CefString GetName() override { return name_; }
  int64 GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override { return url_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_.get(); }
  CefRefPtr<CefV8Context> GetV8Context() override { return context_.get(); }
  void LoadURL(const CefString& url) override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override {
    // The browser checks host and message. The frame's identifier is not passed on, so the message
    // goes out as the browser's.
    return browser_->SendProcessMessage(target_process, message);
  }

  // Host side.
  int64 parent_id() const { return parent_id_; }
  // The identifier and the frame object stay the same when the URL changes.
  void set_url(const std::string& url) { url_ = url; }
  bool has_context() const { return context_ != nullptr; }
  // The document's context, of the type the port made it with.
  template <class Context>
  CefRefPtr<Context> context() const {
    // An unchecked cast: the caller must name the type that was given to set_context. A null
    // context stays null.
    return static_cast<Context*>(context_.get());
  }
  // Replaces the previous context; null takes it away, after which has_context is false.
  void set_context(CefRefPtr<CefV8Context> context) { context_ = context; }
  // One way: nothing makes the frame valid again.
  void Invalidate() { valid_ = false; }

 private:
  // A strong reference, so the browser can be used without a null test even after the frame was
  // removed.
  CefRefPtr<BrowserImpl> browser_;
  int64 id_;
  // -1 for a main frame added through BrowserTable.
  int64 parent_id_;
  CefString url_;
  CefString name_;
  bool is_main_;
  bool valid_ = true;
  CefRefPtr<CefV8Context> context_;

  IMPLEMENT_REFCOUNTING(FrameImpl);
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_BROWSER_IMPL_H_
