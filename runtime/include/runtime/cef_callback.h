// Callbacks through which an asynchronous operation is resumed or abandoned.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_CALLBACK_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_CALLBACK_H_

#include "runtime/cef_base.h"
#include "runtime/cef_string.h"

class CefCallback : public virtual CefBase {
 public:
  // Resumes the operation. May be called from any thread.
  virtual void Continue() = 0;
  // Abandons the operation. May be called from any thread.
  virtual void Cancel() = 0;
};

// Answers an authentication challenge.
class CefAuthCallback : public virtual CefBase {
 public:
  virtual void Continue(const CefString& username, const CefString& password) = 0;
  virtual void Cancel() = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_CALLBACK_H_
