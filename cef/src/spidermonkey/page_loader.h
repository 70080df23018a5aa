// The render process's half of page loading: navigation of every frame
// through OnBeforeNavigation, documents and scripts fetched through the
// browser process, a new context for each document, scripts run in document
// order, iframes as child frames, and `location`.
#ifndef ZENNO_CEF_SRC_SPIDERMONKEY_PAGE_LOADER_H_
#define ZENNO_CEF_SRC_SPIDERMONKEY_PAGE_LOADER_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cef_types.h"
#include "cef_urlrequest.h"
#include "ipc/ipc_frame.h"
#include "spidermonkey/html_document.h"
#include "spidermonkey/render_host.h"

namespace cef_browser {

// Where frames for the browser process go.
class FrameSender {
 public:
  virtual ~FrameSender() {}
  virtual bool Send(const cef_ipc::Frame& frame) = 0;
};

class PageLoader : public cefimpl::RenderHostClient {
 public:
  // The largest document or script a frame takes, in bytes; a larger one
  // fails its load with ERR_FILE_TOO_BIG as soon as its body passes the limit.
  // A render process reads it from --max-document-size=BYTES.
  static constexpr size_t kDefaultMaxDocumentSize = 32 * 1024 * 1024;

  explicit PageLoader(FrameSender* sender, size_t max_document_size = kDefaultMaxDocumentSize);
  ~PageLoader() override;

  // The host must be set before the first frame arrives; it installs the
  // `location` hook.
  void SetHost(cefimpl::RenderHost* host);

  // A frame from the browser process (its type already checked for direction).
  void HandleFrame(const cef_ipc::Frame& frame);

  // Forgets every frame and fetch; the host is shut down by the caller.
  void Shutdown();

  // RenderHostClient
  bool OnSendProcessMessage(int browser_id, CefProcessId target,
                            CefRefPtr<CefProcessMessage> message) override;
  void OnConsoleMessage(int browser_id, ConsoleLevel level, const std::string& message,
                        const std::string& source, int line) override;
  void OnLoadURL(int browser_id, int64 frame_id, const std::string& url) override;

  // For `location`: the committed URL of a frame, and navigation from script.
  std::string FrameURL(int browser_id, int64 frame_id) const;
  void NavigateFromScript(int browser_id, int64 frame_id, const std::string& url, bool reload);

 private:
  struct FrameState;
  struct Fetch;
  typedef std::pair<int, int64> FrameKey;

  FrameState* Find(int browser_id, int64 frame_id) const;
  void CreateBrowser(int browser_id);
  void DestroyBrowser(int browser_id);
  void DeliverMessage(const cef_ipc::Frame& frame);

  // `initiator` is the URL of the document that asks for the load (empty for
  // one the browser process asked for); the browser process decides with it
  // what may be loaded.
  void Navigate(FrameState* f, const std::string& url, const std::string& initiator,
                cef_navigation_type_t type, bool is_redirect, int redirects);
  int StartFetch(FrameState* f, const std::string& url, const std::string& initiator,
                 bool is_document, int redirects, size_t item);
  void CancelFetch(int id);
  void CancelFetchesWhere(const std::function<bool(const Fetch&)>& match);
  void OnFetchResponse(const cef_ipc::Frame& frame);
  void OnFetchData(const cef_ipc::Frame& frame);
  void OnFetchComplete(const cef_ipc::Frame& frame);
  void FinishFetch(int id, cef_errorcode_t error);
  void DocumentFetched(FrameState* f, const Fetch& fetch, cef_errorcode_t error);
  void ScriptFetched(FrameState* f, const Fetch& fetch, cef_errorcode_t error);

  void Commit(FrameState* f, const std::string& url, const std::string& body,
              const std::string& mime);
  void ContinueDocument(FrameState* f);
  void LoadFailed(FrameState* f, const std::string& url, cef_errorcode_t error);
  void FirstLoadFinished(FrameState* f);
  void MaybeReportLoaded(FrameState* f);
  void DestroyChildren(FrameState* f);

  void Send(const cef_ipc::Frame& frame) { sender_->Send(frame); }

  FrameSender* sender_;
  size_t max_document_size_;
  cefimpl::RenderHost* host_ = nullptr;
  std::map<FrameKey, std::unique_ptr<FrameState>> frames_;
  std::map<int, Fetch> fetches_;
  int next_fetch_id_ = 0;
  int64 next_frame_id_ = 0;
};

}  // namespace cef_browser

#endif  // ZENNO_CEF_SRC_SPIDERMONKEY_PAGE_LOADER_H_
