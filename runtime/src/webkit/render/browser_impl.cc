/*
 * Answers queries about a browser's frames by scanning one small list, and forwards loads, scripts
 * and messages to the render host. The host pointer doubles as the sign of life: once Detach has
 * cleared it, these requests are dropped.
 */
#include "webkit/render/browser_impl.h"

#include <algorithm>

#include "webkit/render/render_host_base.h"

namespace runtime::webkit {

bool BrowserImpl::HasDocument() {
  // The cast holds because frames_ stores nothing but FrameImpl objects.
  FrameImpl* main = static_cast<FrameImpl*>(GetMainFrame().get());
  return main && main->has_context();
}

void BrowserImpl::Reload() {
  CefRefPtr<CefFrame> main = GetMainFrame();
  // An empty URL stands for a reload of the main frame.
  if (host_ && main) host_->client()->OnLoadURL(id_, main->GetIdentifier(), std::string());
}

CefRefPtr<CefFrame> BrowserImpl::GetMainFrame() {
  for (const CefRefPtr<FrameImpl>& frame : frames_)
    if (frame->IsMain()) return frame.get();
  return nullptr;
}

CefRefPtr<CefFrame> BrowserImpl::GetFrame(int64 identifier) { return Find(identifier); }

// Names need not be unique; the earliest created frame with the name wins.
CefRefPtr<CefFrame> BrowserImpl::GetFrame(const CefString& name) {
  for (const CefRefPtr<FrameImpl>& frame : frames_)
    if (frame->GetName() == name) return frame.get();
  return nullptr;
}

void BrowserImpl::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  identifiers.clear();
  for (const CefRefPtr<FrameImpl>& frame : frames_) identifiers.push_back(frame->GetIdentifier());
}

void BrowserImpl::GetFrameNames(std::vector<CefString>& names) {
  names.clear();
  for (const CefRefPtr<FrameImpl>& frame : frames_) names.push_back(frame->GetName());
}

bool BrowserImpl::SendProcessMessage(CefProcessId target_process,
                                     CefRefPtr<CefProcessMessage> message) {
  if (!host_ || !message) return false;
  return host_->client()->OnSendProcessMessage(id_, target_process, message);
}

// Returns a borrowed pointer. Take a CefRefPtr before anything that may remove the frame.
FrameImpl* BrowserImpl::Find(int64 frame_id) const {
  for (const CefRefPtr<FrameImpl>& frame : frames_)
    if (frame->GetIdentifier() == frame_id) return frame.get();
  return nullptr;
}

void BrowserImpl::RemoveFrame(int64 frame_id) {
  frames_.erase(std::remove_if(frames_.begin(), frames_.end(),
                               [frame_id](const CefRefPtr<FrameImpl>& frame) {
                                 return frame->GetIdentifier() == frame_id;
                               }),
                frames_.end());
}

void BrowserImpl::Detach() {
  host_ = nullptr;
  // Each frame holds a reference to its browser, so emptying the list also breaks that cycle.
  frames_.clear();
}

CefRefPtr<CefFrame> FrameImpl::GetParent() {
  if (is_main_ || parent_id_ < 0) return nullptr;
  return browser_->Find(parent_id_);
}

void FrameImpl::LoadURL(const CefString& url) {
  // Two separate ends are tested: the frame was removed while its browser lives on, or the browser
  // itself was detached. Either way the call does nothing.
  if (valid_ && browser_->host())
    browser_->host()->client()->OnLoadURL(browser_->GetIdentifier(), id_, url.ToString());
}

void FrameImpl::ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                  int start_line) {
  // The same guard as in LoadURL. The code travels as UTF-16 and the script URL as UTF-8.
  if (valid_ && browser_->host())
    browser_->host()->RunScript(browser_->GetIdentifier(), id_, code.ToString16(),
                                script_url.ToString(), start_line);
}

}  // namespace runtime::webkit
