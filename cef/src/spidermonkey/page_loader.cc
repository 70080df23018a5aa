#include "spidermonkey/page_loader.h"

#include <algorithm>

#include "cef_request.h"
#include "common/url_util.h"
#include "ipc/ipc_messages.h"
#include "spidermonkey/location_object.h"

namespace cef_browser {
CefRefPtr<CefRequest> FrozenRequest(CefRefPtr<CefRequest> request);
}

namespace cef_browser {

using cef_ipc::Frame;
using cef_ipc::FrameType;
using cef_ipc::Value;

namespace {

// Browsers give up on a chain of redirects this long.
constexpr int kMaxRedirects = 20;

bool IsScriptPage(const std::string& url, const std::string& mime) {
  if (mime == "application/javascript" || mime == "text/javascript" ||
      mime == "application/x-javascript")
    return true;
  std::string path = StripFragment(url);
  path = path.substr(0, path.find('?'));
  return path.size() >= 3 && path.compare(path.size() - 3, 3, ".js") == 0;
}

}  // namespace

struct PageLoader::FrameState {
  int browser_id = 0;
  int64 frame_id = 0;
  int64 parent_id = -1;
  bool is_main = false;
  std::string name;
  std::string url;  // of the committed document
  bool has_document = false;
  int generation = 0;  // documents committed so far
  int nav_fetch = 0;   // the navigation in flight, 0 for none
  // The document being run.
  std::vector<DocumentItem> items;
  size_t next_item = 0;
  bool waiting_for_script = false;
  bool scripts_done = false;
  bool load_reported = false;
  int pending_children = 0;       // children whose first load has not finished
  bool counted_in_parent = false;  // this frame's first load is one of them
  std::vector<int64> children;
};

struct PageLoader::Fetch {
  int browser_id = 0;
  int64 frame_id = 0;
  bool is_document = false;
  int generation = 0;
  size_t item = 0;
  std::string url;
  std::string initiator;
  int redirects = 0;
  cef_navigation_type_t type = NAVIGATION_OTHER;
  int status = 0;
  std::string mime;
  std::string redirect;
  std::string body;
};

PageLoader::PageLoader(FrameSender* sender, size_t max_document_size)
    : sender_(sender), max_document_size_(max_document_size) {}

PageLoader::~PageLoader() {}

void PageLoader::SetHost(cefimpl::RenderHost* host) {
  host_ = host;
  host_->SetContextHook([this](CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                               CefRefPtr<CefV8Context> context) {
    InstallLocation(this, browser->GetIdentifier(), frame->GetIdentifier(), context);
  });
}

void PageLoader::Shutdown() {
  fetches_.clear();
  frames_.clear();
}

PageLoader::FrameState* PageLoader::Find(int browser_id, int64 frame_id) const {
  auto it = frames_.find({browser_id, frame_id});
  return it == frames_.end() ? nullptr : it->second.get();
}

void PageLoader::HandleFrame(const Frame& frame) {
  const std::vector<Value>& v = frame.values;
  switch (frame.type) {
    case FrameType::kCreateBrowser:
      CreateBrowser(static_cast<int>(v[0].i));
      break;
    case FrameType::kDestroyBrowser:
      DestroyBrowser(static_cast<int>(v[0].i));
      break;
    case FrameType::kLoadURL: {
      CefRefPtr<CefBrowser> browser = host_->GetBrowser(static_cast<int>(v[0].i));
      if (!browser || !browser->GetMainFrame()) break;
      FrameState* f = Find(browser->GetIdentifier(), browser->GetMainFrame()->GetIdentifier());
      if (f) Navigate(f, v[1].s, std::string(), NAVIGATION_OTHER, false, 0);
      break;
    }
    case FrameType::kProcessMessage:
      DeliverMessage(frame);
      break;
    case FrameType::kFetchResponse:
      OnFetchResponse(frame);
      break;
    case FrameType::kFetchData:
      OnFetchData(frame);
      break;
    case FrameType::kFetchComplete:
      OnFetchComplete(frame);
      break;
    default:
      break;
  }
}

void PageLoader::CreateBrowser(int browser_id) {
  if (!host_->CreateBrowser(browser_id)) return;
  int64 id = ++next_frame_id_;
  if (!host_->CreateFrame(browser_id, id, -1, std::string(), true)) return;
  auto f = std::make_unique<FrameState>();
  f->browser_id = browser_id;
  f->frame_id = id;
  f->is_main = true;
  frames_[{browser_id, id}] = std::move(f);
}

void PageLoader::DestroyBrowser(int browser_id) {
  CancelFetchesWhere([browser_id](const Fetch& f) { return f.browser_id == browser_id; });
  for (auto it = frames_.begin(); it != frames_.end();)
    it = it->first.first == browser_id ? frames_.erase(it) : std::next(it);
  host_->DestroyBrowser(browser_id);
  Send(Frame{FrameType::kBrowserDestroyed, {Value::Int(browser_id)}});
}

void PageLoader::DeliverMessage(const Frame& frame) {
  host_->DeliverMessage(static_cast<int>(frame.values[0].i), PID_BROWSER,
                        cef_ipc::FrameToMessage(frame));
}

bool PageLoader::OnSendProcessMessage(int browser_id, CefProcessId target,
                                      CefRefPtr<CefProcessMessage> message) {
  Frame frame;
  if (target != PID_BROWSER || !cef_ipc::MessageToFrame(browser_id, message, &frame)) return false;
  return sender_->Send(frame);
}

void PageLoader::OnConsoleMessage(int browser_id, ConsoleLevel level, const std::string& message,
                                  const std::string& source, int line) {
  Send(Frame{FrameType::kConsole,
             {Value::Int(browser_id),
              Value::Int(level == CONSOLE_ERROR ? cef_ipc::kConsoleError : cef_ipc::kConsoleLog),
              Value::String(message), Value::String(source), Value::Int(line)}});
}

void PageLoader::OnLoadURL(int browser_id, int64 frame_id, const std::string& url) {
  NavigateFromScript(browser_id, frame_id, url, url.empty());
}

std::string PageLoader::FrameURL(int browser_id, int64 frame_id) const {
  FrameState* f = Find(browser_id, frame_id);
  return f ? f->url : std::string();
}

void PageLoader::NavigateFromScript(int browser_id, int64 frame_id, const std::string& url,
                                    bool reload) {
  FrameState* f = Find(browser_id, frame_id);
  if (!f) return;
  if (reload) {
    // A frame that never committed reloads what it was loading, for whoever
    // asked for it.
    std::string target = f->url;
    std::string initiator = f->url;
    if (target.empty() && f->nav_fetch) {
      target = fetches_[f->nav_fetch].url;
      initiator = fetches_[f->nav_fetch].initiator;
    }
    if (!target.empty()) Navigate(f, target, initiator, NAVIGATION_RELOAD, false, 0);
    return;
  }
  Navigate(f, f->url.empty() ? url : ResolveURL(f->url, url), f->url, NAVIGATION_OTHER, false, 0);
}

void PageLoader::Navigate(FrameState* f, const std::string& url, const std::string& initiator,
                          cef_navigation_type_t type, bool is_redirect, int redirects) {
  if (f->nav_fetch) {
    CancelFetch(f->nav_fetch);
    f->nav_fetch = 0;
  }
  CefRefPtr<CefBrowser> browser = host_->GetBrowser(f->browser_id);
  CefRefPtr<CefFrame> frame = browser ? browser->GetFrame(f->frame_id) : nullptr;
  CefRefPtr<CefRenderProcessHandler> handler = host_->GetHandler();
  if (handler && browser && frame) {
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    request = FrozenRequest(request);
    int browser_id = f->browser_id;
    int64 frame_id = f->frame_id;
    bool cancelled = handler->OnBeforeNavigation(browser, frame, request, type, is_redirect);
    // The handler may have done anything, the frame's end included.
    f = Find(browser_id, frame_id);
    if (!f) return;
    if (cancelled) {
      // The page stays where it was; a frame without a document has failed.
      if (!f->has_document) LoadFailed(f, url, ERR_ABORTED);
      return;
    }
  }
  f->nav_fetch = StartFetch(f, url, initiator, true, redirects, 0);
  fetches_[f->nav_fetch].type = type;
}

int PageLoader::StartFetch(FrameState* f, const std::string& url, const std::string& initiator,
                           bool is_document, int redirects, size_t item) {
  int id = ++next_fetch_id_;
  Fetch& fetch = fetches_[id];
  fetch.browser_id = f->browser_id;
  fetch.frame_id = f->frame_id;
  fetch.is_document = is_document;
  fetch.generation = f->generation;
  fetch.item = item;
  fetch.url = url;
  fetch.initiator = initiator;
  fetch.redirects = redirects;
  Send(Frame{FrameType::kFetch,
             {Value::Int(id), Value::Int(f->browser_id), Value::Int64(f->frame_id),
              Value::String(url), Value::Bool(is_document), Value::String(initiator)}});
  return id;
}

void PageLoader::CancelFetchesWhere(const std::function<bool(const Fetch&)>& match) {
  for (auto it = fetches_.begin(); it != fetches_.end();) {
    if (match(it->second)) {
      Send(Frame{FrameType::kFetchCancel, {Value::Int(it->first)}});
      it = fetches_.erase(it);
    } else {
      ++it;
    }
  }
}

void PageLoader::CancelFetch(int id) {
  if (fetches_.erase(id)) Send(Frame{FrameType::kFetchCancel, {Value::Int(id)}});
}

void PageLoader::OnFetchResponse(const Frame& frame) {
  auto it = fetches_.find(static_cast<int>(frame.values[0].i));
  if (it == fetches_.end()) return;
  it->second.status = static_cast<int>(frame.values[1].i);
  it->second.mime = frame.values[2].s;
  it->second.redirect = frame.values[3].s;
}

void PageLoader::OnFetchData(const Frame& frame) {
  int id = static_cast<int>(frame.values[0].i);
  auto it = fetches_.find(id);
  if (it == fetches_.end() || !it->second.redirect.empty()) return;
  std::string& body = it->second.body;
  const std::string& chunk = frame.values[1].s;
  if (chunk.size() > max_document_size_ - std::min(body.size(), max_document_size_)) {
    // The rest is not wanted: the browser process stops sending it.
    Send(Frame{FrameType::kFetchCancel, {Value::Int(id)}});
    FinishFetch(id, ERR_FILE_TOO_BIG);
    return;
  }
  body += chunk;
}

void PageLoader::OnFetchComplete(const Frame& frame) {
  FinishFetch(static_cast<int>(frame.values[0].i),
              static_cast<cef_errorcode_t>(frame.values[1].i));
}

void PageLoader::FinishFetch(int id, cef_errorcode_t error) {
  auto it = fetches_.find(id);
  if (it == fetches_.end()) return;
  Fetch fetch = std::move(it->second);
  fetches_.erase(it);
  FrameState* f = Find(fetch.browser_id, fetch.frame_id);
  if (!f) return;
  if (fetch.is_document) {
    if (f->nav_fetch != id) return;
    f->nav_fetch = 0;
    DocumentFetched(f, fetch, error);
  } else if (fetch.generation == f->generation && f->waiting_for_script) {
    ScriptFetched(f, fetch, error);
  }
}

void PageLoader::DocumentFetched(FrameState* f, const Fetch& fetch, cef_errorcode_t error) {
  if (error == ERR_NONE && !fetch.redirect.empty()) {
    if (fetch.redirects >= kMaxRedirects) {
      LoadFailed(f, fetch.url, ERR_TOO_MANY_REDIRECTS);
      return;
    }
    // Each hop is a navigation of its own, marked as a redirect, asked for by
    // the URL that redirected.
    Navigate(f, ResolveURL(fetch.url, fetch.redirect), fetch.url, fetch.type, true,
             fetch.redirects + 1);
    return;
  }
  if (error == ERR_NONE && fetch.status >= 400) error = ERR_HTTP_RESPONSE_CODE_FAILURE;
  if (error != ERR_NONE) {
    LoadFailed(f, fetch.url, error);
    return;
  }
  Commit(f, fetch.url, fetch.body, fetch.mime);
}

void PageLoader::ScriptFetched(FrameState* f, const Fetch& fetch, cef_errorcode_t error) {
  if (error == ERR_NONE && !fetch.redirect.empty() && fetch.redirects < kMaxRedirects) {
    StartFetch(f, ResolveURL(fetch.url, fetch.redirect), fetch.url, false, fetch.redirects + 1,
               fetch.item);
    return;
  }
  f->waiting_for_script = false;
  if (error == ERR_NONE && !fetch.redirect.empty()) error = ERR_TOO_MANY_REDIRECTS;
  if (error == ERR_NONE && fetch.status >= 400) error = ERR_HTTP_RESPONSE_CODE_FAILURE;
  int browser_id = f->browser_id;
  int64 frame_id = f->frame_id;
  if (error != ERR_NONE) {
    OnConsoleMessage(browser_id, CONSOLE_ERROR,
                     "Failed to load script: " + fetch.url + " (error " +
                         std::to_string(static_cast<int>(error)) + ")",
                     f->url, f->items[fetch.item].line);
  } else {
    host_->RunScript(browser_id, frame_id, fetch.body, fetch.url, 1);
  }
  f = Find(browser_id, frame_id);
  if (f) ContinueDocument(f);
}

void PageLoader::Commit(FrameState* f, const std::string& url, const std::string& body,
                        const std::string& mime) {
  DestroyChildren(f);
  // Scripts the old document was still waiting for are of no use now.
  CancelFetchesWhere([f](const Fetch& fetch) {
    return !fetch.is_document && fetch.browser_id == f->browser_id &&
           fetch.frame_id == f->frame_id;
  });
  // The old document's context goes while the frame still has its URL.
  if (f->has_document) host_->ReleaseContext(f->browser_id, f->frame_id);
  host_->SetFrameURL(f->browser_id, f->frame_id, url);
  f->url = url;
  f->has_document = true;
  ++f->generation;
  f->scripts_done = false;
  f->load_reported = false;
  f->waiting_for_script = false;
  f->pending_children = 0;
  if (IsScriptPage(url, mime)) {
    DocumentItem script;
    script.kind = DocumentItem::kInlineScript;
    script.text = body;
    f->items = {script};
  } else {
    f->items = ParseDocument(body);
  }
  f->next_item = 0;
  host_->CreateContext(f->browser_id, f->frame_id);
  f = Find(f->browser_id, f->frame_id);
  if (f) ContinueDocument(f);
}

void PageLoader::ContinueDocument(FrameState* f) {
  int browser_id = f->browser_id;
  int64 frame_id = f->frame_id;
  int generation = f->generation;
  while (f->next_item < f->items.size()) {
    size_t index = f->next_item++;
    DocumentItem item = f->items[index];
    switch (item.kind) {
      case DocumentItem::kInlineScript:
        host_->RunScript(browser_id, frame_id, item.text, f->url, item.line);
        break;
      case DocumentItem::kExternalScript:
        f->waiting_for_script = true;
        StartFetch(f, ResolveURL(f->url, item.src), f->url, false, 0, index);
        return;  // the next item waits for this script
      case DocumentItem::kFrame: {
        int64 child_id = ++next_frame_id_;
        if (!host_->CreateFrame(browser_id, child_id, frame_id, std::string(), false, item.name))
          break;
        auto child = std::make_unique<FrameState>();
        child->browser_id = browser_id;
        child->frame_id = child_id;
        child->parent_id = frame_id;
        child->name = item.name;
        child->counted_in_parent = true;
        FrameState* c = child.get();
        frames_[{browser_id, child_id}] = std::move(child);
        f->children.push_back(child_id);
        ++f->pending_children;
        Navigate(c, ResolveURL(f->url, item.src), f->url, NAVIGATION_OTHER, false, 0);
        break;
      }
    }
    // Script may have ended the frame or its document.
    f = Find(browser_id, frame_id);
    if (!f || f->generation != generation) return;
  }
  f->scripts_done = true;
  MaybeReportLoaded(f);
}

void PageLoader::LoadFailed(FrameState* f, const std::string& url, cef_errorcode_t error) {
  Send(Frame{FrameType::kLoadError,
             {Value::Int(f->browser_id), Value::Int64(f->frame_id), Value::Bool(f->is_main),
              Value::String(url), Value::Int(error)}});
  FirstLoadFinished(f);
}

void PageLoader::FirstLoadFinished(FrameState* f) {
  if (!f->counted_in_parent) return;
  f->counted_in_parent = false;
  FrameState* parent = Find(f->browser_id, f->parent_id);
  if (parent && parent->pending_children > 0) {
    --parent->pending_children;
    MaybeReportLoaded(parent);
  }
}

void PageLoader::MaybeReportLoaded(FrameState* f) {
  if (!f->scripts_done || f->pending_children > 0 || f->load_reported) return;
  f->load_reported = true;
  Send(Frame{FrameType::kLoadEnd,
             {Value::Int(f->browser_id), Value::Int64(f->frame_id), Value::Bool(f->is_main),
              Value::String(f->url)}});
  FirstLoadFinished(f);
}

void PageLoader::DestroyChildren(FrameState* f) {
  std::vector<int64> children;
  children.swap(f->children);
  int browser_id = f->browser_id;
  for (int64 id : children) {
    FrameState* c = Find(browser_id, id);
    if (!c) continue;
    DestroyChildren(c);
    CancelFetchesWhere([browser_id, id](const Fetch& fetch) {
      return fetch.browser_id == browser_id && fetch.frame_id == id;
    });
    frames_.erase({browser_id, id});
    host_->DestroyFrame(browser_id, id);
  }
}

}  // namespace cef_browser
