// Settings with which a process initialises the runtime, and per-browser
// settings.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_SETTINGS_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_SETTINGS_H_

#include "runtime/cef_string.h"

enum cef_state_t {
  STATE_DEFAULT = 0,
  STATE_ENABLED,
  STATE_DISABLED,
};

enum cef_log_severity_t {
  LOGSEVERITY_DEFAULT = 0,
  LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  LOGSEVERITY_DISABLE = 99,
};

struct CefSettings {
  bool single_process = false;
  bool no_sandbox = false;
  CefString browser_subprocess_path;
  bool multi_threaded_message_loop = false;
  bool command_line_args_disabled = false;
  CefString cache_path;
  bool persist_session_cookies = false;
  CefString user_agent;
  CefString product_version;
  CefString locale;
  CefString log_file;
  cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
  CefString javascript_flags;
  CefString resources_dir_path;
  CefString locales_dir_path;
  bool pack_loading_disabled = false;
  // 0 keeps remote debugging off.
  int remote_debugging_port = 0;
  int uncaught_exception_stack_size = 0;
  bool ignore_certificate_errors = false;
};

struct CefBrowserSettings {
  CefString standard_font_family;
  CefString default_encoding;
  int default_font_size = 0;
  cef_state_t remote_fonts = STATE_DEFAULT;
  cef_state_t javascript = STATE_DEFAULT;
  cef_state_t javascript_open_windows = STATE_DEFAULT;
  cef_state_t javascript_close_windows = STATE_DEFAULT;
  cef_state_t javascript_access_clipboard = STATE_DEFAULT;
  cef_state_t plugins = STATE_DEFAULT;
  cef_state_t universal_access_from_file_urls = STATE_DEFAULT;
  cef_state_t file_access_from_file_urls = STATE_DEFAULT;
  cef_state_t web_security = STATE_DEFAULT;
  cef_state_t image_loading = STATE_DEFAULT;
  cef_state_t local_storage = STATE_DEFAULT;
  cef_state_t databases = STATE_DEFAULT;
  cef_state_t application_cache = STATE_DEFAULT;
  cef_state_t webgl = STATE_DEFAULT;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_SETTINGS_H_
