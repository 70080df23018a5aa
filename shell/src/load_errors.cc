/*
 * Turns a network error code into text for the user. DescribeLoadError looks the code up in a
 * fixed table and falls back to its number; LoadFailureMessage puts the URL in front of that
 * description, except for an aborted load, which has its own explanation.
 */
#include "load_errors.h"

namespace zenno_shell {

namespace {

struct Known {
  cef_errorcode_t code;
  const char* name;
  const char* words;
};

// The lookup compares codes and takes the first match, so the order of distinct codes does not
// matter. A code added here needs its name spelled without the "net::" prefix, which is put on
// when the text is built.
const Known kKnown[] = {
    {ERR_FAILED, "ERR_FAILED", "the load failed"},
    {ERR_ABORTED, "ERR_ABORTED", "the load was cancelled"},
    {ERR_INVALID_ARGUMENT, "ERR_INVALID_ARGUMENT", "invalid argument"},
    {ERR_INVALID_HANDLE, "ERR_INVALID_HANDLE", "invalid handle"},
    {ERR_FILE_NOT_FOUND, "ERR_FILE_NOT_FOUND", "no such file"},
    {ERR_TIMED_OUT, "ERR_TIMED_OUT", "timed out"},
    {ERR_FILE_TOO_BIG, "ERR_FILE_TOO_BIG", "the file is too big"},
    {ERR_UNEXPECTED, "ERR_UNEXPECTED", "unexpected error"},
    {ERR_ACCESS_DENIED, "ERR_ACCESS_DENIED", "access denied"},
    {ERR_NOT_IMPLEMENTED, "ERR_NOT_IMPLEMENTED", "not implemented"},
    {ERR_CONNECTION_CLOSED, "ERR_CONNECTION_CLOSED", "the server closed the connection"},
    {ERR_CONNECTION_RESET, "ERR_CONNECTION_RESET", "the connection was reset"},
    {ERR_CONNECTION_REFUSED, "ERR_CONNECTION_REFUSED", "the server refused the connection"},
    {ERR_CONNECTION_ABORTED, "ERR_CONNECTION_ABORTED", "the connection was aborted"},
    {ERR_CONNECTION_FAILED, "ERR_CONNECTION_FAILED", "the connection failed"},
    {ERR_NAME_NOT_RESOLVED, "ERR_NAME_NOT_RESOLVED", "the host name is not known"},
    {ERR_INTERNET_DISCONNECTED, "ERR_INTERNET_DISCONNECTED", "no network connection"},
    {ERR_SSL_PROTOCOL_ERROR, "ERR_SSL_PROTOCOL_ERROR", "TLS failed"},
    {ERR_ADDRESS_INVALID, "ERR_ADDRESS_INVALID", "invalid address"},
    {ERR_ADDRESS_UNREACHABLE, "ERR_ADDRESS_UNREACHABLE", "the address is unreachable"},
    {ERR_CERT_COMMON_NAME_INVALID, "ERR_CERT_COMMON_NAME_INVALID",
     "the certificate is for another host"},
    {ERR_CERT_DATE_INVALID, "ERR_CERT_DATE_INVALID",
     "the certificate has expired or is not yet valid"},
    {ERR_CERT_AUTHORITY_INVALID, "ERR_CERT_AUTHORITY_INVALID",
     "the certificate's issuer is not trusted"},
    {ERR_INVALID_URL, "ERR_INVALID_URL", "invalid URL"},
    {ERR_DISALLOWED_URL_SCHEME, "ERR_DISALLOWED_URL_SCHEME", "the URL's scheme is not allowed"},
    {ERR_UNKNOWN_URL_SCHEME, "ERR_UNKNOWN_URL_SCHEME", "the URL's scheme is not known"},
    {ERR_TOO_MANY_REDIRECTS, "ERR_TOO_MANY_REDIRECTS", "too many redirects"},
    {ERR_UNSAFE_REDIRECT, "ERR_UNSAFE_REDIRECT", "unsafe redirect"},
    {ERR_INVALID_RESPONSE, "ERR_INVALID_RESPONSE", "invalid response"},
    {ERR_EMPTY_RESPONSE, "ERR_EMPTY_RESPONSE", "empty response"},
    {ERR_RESPONSE_HEADERS_TOO_BIG, "ERR_RESPONSE_HEADERS_TOO_BIG",
     "the response headers are too big"},
    {ERR_HTTP_RESPONSE_CODE_FAILURE, "ERR_HTTP_RESPONSE_CODE_FAILURE",
     "the server answered with an error status"},
};

}  // namespace

// ERR_TIMED_OUT, for example, gives "net::ERR_TIMED_OUT (timed out)".
std::string DescribeLoadError(cef_errorcode_t error) {
  for (const Known& known : kKnown) {
    if (known.code == error) return std::string("net::") + known.name + " (" + known.words + ")";
  }
  // A code outside the table still shows its number, so different unlisted errors can be told
  // apart.
  return "net error " + std::to_string(static_cast<int>(error));
}

std::string LoadFailureMessage(const std::string& url, cef_errorcode_t error) {
  // Tested before the general wording, so the table's "the load was cancelled" does not appear in
  // this message, only in a direct call of DescribeLoadError. The text names the link rule as the
  // cause without checking it: the function sees just the URL and the code, so the caller must
  // pass ERR_ABORTED only where that explanation holds.
  if (error == ERR_ABORTED) {
    return "zenno-shell: " + url +
           " is not loaded here: the client's link rule keeps it out of the window (a web page "
           "stays inside only when it is of the start page's origin; a click on a link to it "
           "opens it in the desktop's browser)";
  }
  return "zenno-shell: cannot load " + url + ": " + DescribeLoadError(error);
}

}  // namespace zenno_shell
