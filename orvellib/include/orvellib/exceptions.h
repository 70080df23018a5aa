// The library's exceptions.
#pragma once

#include <exception>
#include <string>

namespace orvellib {

class exception_base : public std::exception {
 public:
  explicit exception_base(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// "Error in formatting string.": the printf formatter failed.
class tstring_format_error : public exception_base {
 public:
  tstring_format_error();
};

namespace osutil {

// "No such item: <name>".
class no_such_item_exception : public exception_base {
 public:
  explicit no_such_item_exception(const std::string& item);
};

}  // namespace osutil
}  // namespace orvellib
