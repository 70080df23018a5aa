// Reading zip archives entry by entry.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_ZIP_READER_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_ZIP_READER_H_

#include <cstddef>
#include <ctime>
#include "runtime/cef_types.h"

#include "runtime/cef_base.h"
#include "runtime/cef_stream.h"
#include "runtime/cef_string.h"

// Not thread safe: use a reader on one thread at a time.
class CefZipReader : public virtual CefBase {
 public:
  // A reader on the archive in `stream`; null when the stream holds no readable
  // zip archive. The reader starts before the first entry.
  static CefRefPtr<CefZipReader> Create(CefRefPtr<CefStreamReader> stream);

  // Move to an entry; false when there is none (or the directory is damaged).
  virtual bool MoveToFirstFile() = 0;
  virtual bool MoveToNextFile() = 0;
  virtual bool MoveToFile(const CefString& fileName, bool caseSensitive) = 0;
  // Closes the archive; every later call fails.
  virtual bool Close() = 0;

  // About the current entry.
  virtual CefString GetFileName() = 0;
  // Uncompressed size in bytes, or -1 without a current entry.
  virtual int64 GetFileSize() = 0;
  virtual time_t GetFileLastModified() = 0;

  // Opens the current entry for reading; an empty password means none.
  virtual bool OpenFile(const CefString& password) = 0;
  virtual bool CloseFile() = 0;
  // Reads up to bufferSize uncompressed bytes. Returns the count, 0 at the end
  // of the entry, or a negative number on error (damaged data, bad checksum).
  virtual int ReadFile(void* buffer, size_t bufferSize) = 0;
  // Uncompressed bytes read so far from the open entry.
  virtual int64 Tell() = 0;
  // Whether the open entry has been read to its end.
  virtual bool Eof() = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_ZIP_READER_H_
