/*
 * Answers one request per handler. ProcessRequest turns the URL into an open file, its length and
 * its type; GetResponseHeaders reports these, and ReadResponse hands out the bytes until none are
 * left. The handler owns the file, which Cancel or the destructor closes.
 */
#include "scheme/zenno_scheme_handler.h"

#include "mime_type.h"
#include "orvellib/orvel_paths.h"
#include "runtime/cef_task.h"
#include "scheme_check.h"
#include "served_file.h"
#include "url_decode.h"
#include "zenno_url.h"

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
  // The type a URL names ("zenno:text/html,...") is not asked: a file is
  // answered as what its name says it is.
  m_mimeType = mimeTypeForPath(path);

  std::string pluginDirectory = orvellib::orvel_paths::getPluginDirectory();
  if (pluginDirectory.empty()) return false;
  // A handler takes one request: a second open would overwrite the pointer and leak the first
  // file.
  ZENNO_SCHEME_CHECK(m_fp == NULL);
  m_fp = openServedFile(pluginDirectory, path);
  if (!m_fp) return false;
  // The length is the offset of the file's end. Without the rewind, the first read would start
  // there and find nothing.
  fseeko(m_fp, 0, SEEK_END);
  m_length = ftello(m_fp);
  rewind(m_fp);

  // Called last, since the headers need the type and length set above.
  callback->Continue();
  return true;
}

void ZennoSchemeHandler::GetResponseHeaders(CefRefPtr<CefResponse> response, int64& response_length,
                                            CefString&) {
  ZENNO_SCHEME_CHECK(m_fp != NULL);
  response->SetStatus(200);
  response->SetMimeType(m_mimeType);
  response_length = m_length;
}

bool ZennoSchemeHandler::ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                                      CefRefPtr<CefCallback>) {
  ZENNO_SCHEME_CHECK(m_fp != NULL);
  if (bytes_to_read <= 0) return false;
  size_t count = fread(data_out, 1, static_cast<size_t>(bytes_to_read), m_fp);
  // A count of zero, at the end of the file or on a read error, ends the response.
  if (count == 0) return false;
  bytes_read = static_cast<int>(count);
  return true;
}

void ZennoSchemeHandler::Cancel() {
  ZENNO_SCHEME_CHECK(CefCurrentlyOn(TID_IO));
  if (m_fp) {
    fclose(m_fp);
    // Cleared so that the destructor does not close the file again.
    m_fp = nullptr;
  }
}
