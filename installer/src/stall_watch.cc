#include "stall_watch.h"

#include <algorithm>

#include "installcore_log.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"

namespace installer {

namespace {

// Checks come a few times per limit, so that a stall is noticed soon after it
// reaches the limit, and never more often than every 10 ms.
int64 checkInterval(uint32_t limitMs) {
  return std::max<int64>(10, std::min<int64>(limitMs / 4, 1000));
}

}  // namespace

StallWatch::StallWatch(orvellib::Log& log, const char* function, uint32_t limitMs)
    : log_(log), function_(function), limitMs_(limitMs) {}

void StallWatch::watch(CefRefPtr<CefURLRequest> request, const std::string& url) {
  request_ = request;
  url_ = url;
  last_ = Clock::now();
  CefPostDelayedTask(TID_FILE, NewCefRunnableMethod(this, &StallWatch::check),
                     checkInterval(limitMs_));
}

void StallWatch::check() {
  if (!request_) return;
  auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_);
  if (idle.count() >= limitMs_) {
    INSTALLCORE_LOG_FOR(log_, function_)
    ("No data from %s for %u ms - the download is cancelled.", INSTALLCORE_TEXT(url_), limitMs_);
    CefRefPtr<CefURLRequest> request = request_;
    request_ = nullptr;
    // Completion follows with UR_CANCELED, which fails the step.
    request->Cancel();
    return;
  }
  CefPostDelayedTask(TID_FILE, NewCefRunnableMethod(this, &StallWatch::check),
                     checkInterval(limitMs_));
}

}  // namespace installer
