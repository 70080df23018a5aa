// CefV8Exception: a snapshot of a thrown value's text and position.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_V8_EXCEPTION_IMPL_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_V8_EXCEPTION_IMPL_H_

#include "runtime/cef_v8.h"

namespace runtime::webkit {

// Keeps the text and position of a thrown value in its own fields, filled once at construction, so
// reading them needs neither the engine nor the context that raised it.
class V8ExceptionImpl : public CefV8Exception {
 public:
  V8ExceptionImpl(const CefString& message, const CefString& source_line, const CefString& resource,
                  int line, int column)
      : message_(message),
        source_line_(source_line),
        resource_(resource),
        line_(line),
        column_(column) {}

  CefString GetMessage() override { return message_; }
  CefString GetSourceLine() override { return source_line_; }
  CefString GetScriptResourceName() override { return resource_; }
  int GetLineNumber() override { return line_; }
  int GetStartPosition() override { return column_; }
  // Only one column is recorded, so the end is put one past the start: column 4 gives the range 4
  // to 5. The position getters and the column getters return the same numbers.
  int GetEndPosition() override { return column_ + 1; }
  int GetStartColumn() override { return column_; }
  int GetEndColumn() override { return column_ + 1; }

 private:
  CefString message_;
  CefString source_line_;
  CefString resource_;
  int line_;
  int column_;

  IMPLEMENT_REFCOUNTING(V8ExceptionImpl);
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_V8_EXCEPTION_IMPL_H_
