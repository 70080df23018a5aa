// Messages between the browser process and a render process.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_PROCESS_MESSAGE_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_PROCESS_MESSAGE_H_

#include "runtime/cef_base.h"
#include "runtime/cef_string.h"
#include "runtime/cef_values.h"

// A named message with an argument list. A created message is writable; a
// message received from the other process is read-only, as is its list.
class CefProcessMessage : public virtual CefBase {
 public:
  // A new message called `name` with an empty argument list.
  static CefRefPtr<CefProcessMessage> Create(const CefString& name);

  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  // A writable, independent copy of the name and the arguments.
  virtual CefRefPtr<CefProcessMessage> Copy() = 0;
  virtual CefString GetName() = 0;
  // The message's own list: changes to it change the message.
  virtual CefRefPtr<CefListValue> GetArgumentList() = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_PROCESS_MESSAGE_H_
