// Strings of the runtime's interfaces: UTF-16, as JavaScript holds them.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_STRING_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_STRING_H_

#include <cstddef>
#include <cstring>
#include <string>

typedef char16_t char16;

extern "C" {

// A UTF-16 string buffer. `dtor` frees `str` when set.
typedef struct _cef_string_utf16_t {
  char16* str;
  size_t length;
  void (*dtor)(char16* str);
} cef_string_utf16_t;

// A UTF-8 string buffer. `dtor` frees `str` when set.
typedef struct _cef_string_utf8_t {
  char* str;
  size_t length;
  void (*dtor)(char* str);
} cef_string_utf8_t;

// Converts src_len bytes of UTF-8 into `output` (replacing what it held).
// Returns 1 when the input was valid; invalid sequences become U+FFFD and give 0.
int cef_string_utf8_to_utf16(const char* src, size_t src_len, cef_string_utf16_t* output);

// Converts src_len UTF-16 code units into `output` (replacing what it held).
// Returns 1 when the input was valid; unpaired surrogates become U+FFFD and give 0.
int cef_string_utf16_to_utf8(const char16* src, size_t src_len, cef_string_utf8_t* output);

// Compares code unit by code unit: negative, zero or positive.
int cef_string_utf16_cmp(const cef_string_utf16_t* str1, const cef_string_utf16_t* str2);

// Copies src_len code units into `output`.
int cef_string_utf16_set(const char16* src, size_t src_len, cef_string_utf16_t* output, int copy);

// Frees what the buffers hold and empties them.
void cef_string_utf16_clear(cef_string_utf16_t* str);
void cef_string_utf8_clear(cef_string_utf8_t* str);

}  // extern "C"

// Converts between std::string (UTF-8) and std::u16string, with the rules above.
bool CefUTF8ToUTF16(const char* src, size_t src_len, std::u16string* output);
bool CefUTF16ToUTF8(const char16* src, size_t src_len, std::string* output);

struct CefStringTraitsUTF16 {
  typedef char16 char_type;
  typedef std::u16string storage_type;
};

// An owned UTF-16 string. The empty string and an unset string are the same.
template <class Traits>
class CefStringBase {
 public:
  typedef typename Traits::char_type char_type;
  typedef typename Traits::storage_type storage_type;

  CefStringBase() {}
  CefStringBase(const CefStringBase& str) = default;
  CefStringBase(CefStringBase&& str) noexcept = default;
  CefStringBase(const std::string& src) { FromString(src); }
  // A null pointer gives the empty string.
  CefStringBase(const char* src) {
    if (src) FromString(std::string(src));
  }
  CefStringBase(const std::u16string& src) : value_(src) {}
  CefStringBase(const char16* src) {
    if (src) value_ = src;
  }
  CefStringBase(const char16* src, size_t length) {
    if (src) value_.assign(src, length);
  }
  CefStringBase(const cef_string_utf16_t* src) {
    if (src && src->str) value_.assign(src->str, src->length);
  }
  virtual ~CefStringBase() {}

  CefStringBase& operator=(const CefStringBase& str) = default;
  CefStringBase& operator=(CefStringBase&& str) noexcept = default;
  CefStringBase& operator=(const std::string& str) {
    FromString(str);
    return *this;
  }
  CefStringBase& operator=(const char* str) {
    if (str)
      FromString(std::string(str));
    else
      clear();
    return *this;
  }
  CefStringBase& operator=(const std::u16string& str) {
    value_ = str;
    return *this;
  }

  const char_type* c_str() const { return value_.c_str(); }
  size_t length() const { return value_.length(); }
  size_t size() const { return value_.size(); }
  bool empty() const { return value_.empty(); }
  void clear() { value_.clear(); }

  // UTF-16 to UTF-8; invalid sequences become U+FFFD.
  std::string ToString() const {
    std::string out;
    CefUTF16ToUTF8(value_.data(), value_.size(), &out);
    return out;
  }
  // UTF-8 to UTF-16; returns false (and still converts) when the input was invalid.
  bool FromString(const std::string& str) {
    return CefUTF8ToUTF16(str.data(), str.size(), &value_);
  }
  bool FromString(const char* str, size_t length) { return CefUTF8ToUTF16(str, length, &value_); }
  std::u16string ToString16() const { return value_; }
  bool FromString16(const std::u16string& str) {
    value_ = str;
    return true;
  }

  // Code-unit order, as cef_string_utf16_cmp.
  int compare(const CefStringBase& str) const { return value_.compare(str.value_); }
  bool operator<(const CefStringBase& str) const { return compare(str) < 0; }
  bool operator<=(const CefStringBase& str) const { return compare(str) <= 0; }
  bool operator>(const CefStringBase& str) const { return compare(str) > 0; }
  bool operator>=(const CefStringBase& str) const { return compare(str) >= 0; }
  bool operator==(const CefStringBase& str) const { return value_ == str.value_; }
  bool operator!=(const CefStringBase& str) const { return value_ != str.value_; }

  operator std::string() const { return ToString(); }
  operator std::u16string() const { return value_; }

 private:
  storage_type value_;
};

typedef CefStringBase<CefStringTraitsUTF16> CefString;

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_STRING_H_
