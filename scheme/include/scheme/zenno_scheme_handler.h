// The handlers that answer "zenno:" requests with the served files of the
// plug-in directory (scheme/served_folders.h). The runtime calls both classes
// on TID_IO only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/cef_scheme.h"

class ZennoSchemeHandlerFactory : public CefSchemeHandlerFactory {
 public:
  // A new handler for every request.
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       const CefString& scheme_name,
                                       CefRefPtr<CefRequest> request) override;

  IMPLEMENT_REFCOUNTING(ZennoSchemeHandlerFactory);
};

// Serves one request: the file that the URL names under the plug-in directory,
// with status 200, the MIME type of the file's extension (a type the URL
// names is ignored) and the file's size as the length. A URL of another form,
// another component than "file", a path with a ".." piece or a zero byte, a
// path outside the served folders or into their settings (also through a
// link), a file that cannot be opened, and anything but a regular file (a
// directory, a FIFO, a device) is refused; no open waits.
class ZennoSchemeHandler : public CefResourceHandler {
 public:
  ZennoSchemeHandler() = default;
  ~ZennoSchemeHandler() override;
  ZennoSchemeHandler(const ZennoSchemeHandler&) = delete;
  ZennoSchemeHandler& operator=(const ZennoSchemeHandler&) = delete;

  // Opens the file and calls callback->Continue() before returning true.
  bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override;
  void GetResponseHeaders(CefRefPtr<CefResponse> response, int64& response_length,
                          CefString& redirectUrl) override;
  // Synchronous: one read of up to bytes_to_read bytes; false at the end.
  bool ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                    CefRefPtr<CefCallback> callback) override;
  // Closes the file.
  void Cancel() override;

 private:
  FILE* m_fp = nullptr;
  int64_t m_length = 0;
  std::string m_mimeType;

  IMPLEMENT_REFCOUNTING(ZennoSchemeHandler);
};
