// Cancels a download that makes no progress: a server that sends its headers
// and stops, one that never answers, or a connection that hangs mid-body
// would otherwise keep the install pending for the life of the process.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "orvellib/log.h"
#include "runtime/cef_base.h"
#include "runtime/cef_urlrequest.h"

namespace installer {

// Lives on the thread that made the request (TID_FILE): the client reports
// to it from its callbacks there, and its checks are tasks there.
class StallWatch : public CefBase {
 public:
  // `function` names the engine step in the cancellation's log line.
  StallWatch(orvellib::Log& log, const char* function, uint32_t limitMs);

  // Starts watching `request`; the first check follows within the limit.
  void watch(CefRefPtr<CefURLRequest> request, const std::string& url);
  // Data arrived.
  void progressed() { last_ = Clock::now(); }
  // The request completed; lets go of it, which breaks the cycle through it.
  void stop() { request_ = nullptr; }

 private:
  typedef std::chrono::steady_clock Clock;
  void check();

  orvellib::Log& log_;
  const char* function_;
  uint32_t limitMs_;
  std::string url_;
  CefRefPtr<CefURLRequest> request_;
  Clock::time_point last_;
  IMPLEMENT_REFCOUNTING(StallWatch);
};

}  // namespace installer
