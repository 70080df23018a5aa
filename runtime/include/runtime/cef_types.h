// Plain types shared by the runtime's interfaces: integer widths, thread and
// process identifiers, and the kinds of value a list can hold.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_TYPES_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_TYPES_H_

#include <cstdint>

typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

extern "C" {

// The named threads of a process. Browser side: TID_UI (the main thread),
// TID_FILE (blocking file work), TID_IO (resource loading and the channel to the
// render processes). Render side: TID_RENDERER (the main thread, which runs all
// JavaScript) and TID_IO.
typedef enum {
  TID_UI = 0,
  TID_FILE = 1,
  TID_IO = 2,
  TID_RENDERER = 3,
} cef_thread_id_t;

// The two ends of a process message.
typedef enum {
  PID_BROWSER = 0,
  PID_RENDERER = 1,
} cef_process_id_t;

// What a list entry holds. VTYPE_INVALID is returned for an index that holds
// nothing (outside the list).
typedef enum {
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
  VTYPE_BINARY,
  VTYPE_DICTIONARY,
  VTYPE_LIST,
} cef_value_type_t;

// Why a frame is about to navigate.
typedef enum {
  NAVIGATION_LINK_CLICKED = 0,
  NAVIGATION_FORM_SUBMITTED,
  NAVIGATION_BACK_FORWARD,
  NAVIGATION_RELOAD,
  NAVIGATION_FORM_RESUBMITTED,
  NAVIGATION_OTHER,
} cef_navigation_type_t;

}  // extern "C"

typedef cef_thread_id_t CefThreadId;
typedef cef_process_id_t CefProcessId;
typedef cef_value_type_t CefValueType;
typedef cef_navigation_type_t CefNavigationType;

// How many named threads there are (identifiers are 0 to kCefThreadCount - 1).
constexpr int kCefThreadCount = 4;

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_TYPES_H_
