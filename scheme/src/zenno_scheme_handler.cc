#include "scheme/zenno_scheme_handler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cef_task.h"
#include "orvellib/orvel_paths.h"
#include "scheme_check.h"
#include "served_path.h"
#include "url_decode.h"
#include "zenno_url.h"

namespace {

// The file at `path` for reading, when it is a regular file. The open does not
// wait: opening a FIFO for reading would block the resource thread until a
// writer came. A directory, a FIFO or a device (also behind a link) has no
// content to serve and no size to declare.
FILE* openRegularFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

}  // namespace

CefRefPtr<CefResourceHandler> ZennoSchemeHandlerFactory::Create(CefRefPtr<CefBrowser>,
                                                                CefRefPtr<CefFrame>,
                                                                const CefString&,
                                                                CefRefPtr<CefRequest>) {
  ZENNO_SCHEME_CHECK(CefCurrentlyOn(TID_IO));
  return new ZennoSchemeHandler();
}

ZennoSchemeHandler::~ZennoSchemeHandler() {
  if (m_fp) fclose(m_fp);
}

bool ZennoSchemeHandler::ProcessRequest(CefRefPtr<CefRequest> request,
                                        CefRefPtr<CefCallback> callback) {
  ZENNO_SCHEME_CHECK(CefCurrentlyOn(TID_IO));
  ZennoUrl url;
  if (!parseZennoUrl(request->GetURL().ToString(), &url)) return false;
  std::string path = UrlDecode(url.path);
  if (url.component != "file") return false;
  if (!isServablePath(path)) return false;
  m_mimeType = url.mimeType;

  std::string pluginDirectory = orvellib::orvel_paths::getPluginDirectory();
  if (pluginDirectory.empty()) return false;
  ZENNO_SCHEME_CHECK(m_fp == NULL);
  m_fp = openRegularFile(pluginDirectory + path);
  if (!m_fp) return false;
  fseeko(m_fp, 0, SEEK_END);
  m_length = ftello(m_fp);
  rewind(m_fp);

  callback->Continue();
  return true;
}

void ZennoSchemeHandler::GetResponseHeaders(CefRefPtr<CefResponse> response,
                                            int64& response_length, CefString&) {
  ZENNO_SCHEME_CHECK(m_fp != NULL);
  response->SetStatus(200);
  if (!m_mimeType.empty()) response->SetMimeType(m_mimeType);
  response_length = m_length;
}

bool ZennoSchemeHandler::ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                                      CefRefPtr<CefCallback>) {
  ZENNO_SCHEME_CHECK(m_fp != NULL);
  if (bytes_to_read <= 0) return false;
  size_t count = fread(data_out, 1, static_cast<size_t>(bytes_to_read), m_fp);
  if (count == 0) return false;
  bytes_read = static_cast<int>(count);
  return true;
}

void ZennoSchemeHandler::Cancel() {
  ZENNO_SCHEME_CHECK(CefCurrentlyOn(TID_IO));
  if (m_fp) {
    fclose(m_fp);
    m_fp = nullptr;
  }
}
