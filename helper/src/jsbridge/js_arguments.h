// The argument checks every native method applies, in one order: arguments are
// read left to right; a required argument beyond those given throws the count
// message before its kind is looked at; a value of the wrong kind throws the
// type message for its position; and only after the last declared argument is
// an excess of arguments reported (the count message again). So kind errors
// of the declared positions come before a wrong count.
#pragma once

#include <string>

#include "runtime/cef_v8.h"

// Reads the arguments of one call. Every reader throws JSException.
class JsArguments {
 public:
  explicit JsArguments(const CefV8ValueList& arguments) : arguments_(arguments) {}

  bool given(int position) const { return position < static_cast<int>(arguments_.size()); }

  // Required arguments of each kind, as UTF-8 for strings.
  std::string string(int position) const;
  CefRefPtr<CefV8Value> function(int position) const;
  bool boolean(int position) const;
  int integer(int position) const;
  unsigned int unsignedInteger(int position) const;
  // An optional string: `fallback` when not given, else it must be a string.
  std::string optionalString(int position, const std::string& fallback = std::string()) const;

  // After the last declared argument: at most `declared` arguments.
  void end(int declared) const;

 private:
  const CefRefPtr<CefV8Value>& required(int position) const;
  [[noreturn]] void throwCount() const;

  const CefV8ValueList& arguments_;
};
