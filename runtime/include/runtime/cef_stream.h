// Byte streams that the zip reader and resource loading read from.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_STREAM_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_STREAM_H_

#include <cstddef>
#include "runtime/cef_types.h"

#include "runtime/cef_base.h"
#include "runtime/cef_string.h"

class CefStreamReader : public virtual CefBase {
 public:
  // A reader on a file opened for reading now; null when it cannot be opened.
  static CefRefPtr<CefStreamReader> CreateForFile(const CefString& fileName);
  // A reader on a copy of `size` bytes at `data`.
  static CefRefPtr<CefStreamReader> CreateForData(void* data, size_t size);

  // Reads up to n items of `size` bytes; returns the number of whole items read.
  virtual size_t Read(void* ptr, size_t size, size_t n) = 0;
  // whence is SEEK_SET, SEEK_CUR or SEEK_END. Returns 0 on success.
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  // Non-zero at the end of the stream.
  virtual int Eof() = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_STREAM_H_
