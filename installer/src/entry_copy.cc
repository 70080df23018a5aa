/*
 * Writes the zip reader's current entry to a file in chunks, logging a failure and returning
 * false. The caller must have opened the entry; it is closed here on every path. A failed copy may
 * leave a partial file behind.
 */
#include "entry_copy.h"

#include <cerrno>
#include <cstdio>

#include "installcore_log.h"

namespace installer {

namespace {

const size_t kCopyChunk = 4096;

}  // namespace

bool copyEntry(orvellib::Log& log, const char* function, CefRefPtr<CefZipReader> reader,
               const std::string& path, const std::string& packagePath) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    INSTALLCORE_LOG_FOR(log, function)
    ("Unable to open output file: %s, error %d", INSTALLCORE_TEXT(path), errno);
    reader->CloseFile();
    return false;
  }
  bool ok = true;
  char buffer[kCopyChunk];
  for (;;) {
    int n = reader->ReadFile(buffer, sizeof buffer);
    if (n < 0) {
      INSTALLCORE_LOG_FOR(log, function)("Error reading from zip file: %s", packagePath.c_str());
      ok = false;
      break;
    }
    // A read of 0 bytes passes this test and ends the loop below.
    if (std::fwrite(buffer, 1, n, out) < static_cast<size_t>(n)) {
      INSTALLCORE_LOG_FOR(log, function)("Error writing to file: %s", INSTALLCORE_TEXT(path));
      ok = false;
      break;
    }
    if (reader->Eof() || n == 0) break;
  }
  // fclose() writes out what is still buffered, so a full disk may show only here. An earlier
  // failure is not logged again.
  if (std::fclose(out) != 0 && ok) {
    INSTALLCORE_LOG_FOR(log, function)("Error writing to file: %s", INSTALLCORE_TEXT(path));
    ok = false;
  }
  // minizip checks the entry's CRC when it is closed after the last byte.
  if (!reader->CloseFile() && ok) {
    INSTALLCORE_LOG_FOR(log, function)
    ("Zip entry %s of %s is damaged (its check failed).",
     INSTALLCORE_TEXT(reader->GetFileName().ToString()), packagePath.c_str());
    ok = false;
  }
  return ok;
}

}  // namespace installer
