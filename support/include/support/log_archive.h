// The support tool's log archive: every log file under the client's plug-in
// directory, zipped into "ZennoLogs.zip" on the user's desktop.
#pragma once

#include <string>
#include <vector>

#include <minizip/zip.h>

namespace support {

// The archive's file name on the desktop.
extern const char kLogArchiveName[];

// Collects the log files of the plug-in directory (searched recursively,
// without following symbolic links; regular files only) into the archive on
// the desktop, replacing an earlier one. True when the archive was
// written completely; an empty plug-in directory gives an empty, valid archive.
// False when a directory cannot be listed (nothing is written then), when the
// plug-in or desktop directory is unknown, or when ar_create_zip fails (the
// archive then keeps what was written before the failure).
bool createZipOfLogFiles();

// Where createZipOfLogFiles puts the archive: the desktop directory joined with
// kLogArchiveName; "" when the desktop directory is unknown.
std::string logArchivePath();

// The file-name rule: the first ".log" of the whole path either ends it or is
// followed by "." and one or more ASCII digits up to the end ("a.log",
// "a.log.10"; not "a.logs", "a.log.old", "a.log.", "x.logfile/y.log").
bool is_log_file(const std::string& path);

// Writes a new zip archive at zip_path holding the files `names`, each read
// from base_dir joined with the name (the name alone when base_dir is empty),
// in list order, deflated at the default level and dated with the files'
// modification times. The first failure ends the list. The archive is written
// beside zip_path and renamed over it when closed, so whatever was there, a
// symbolic link included, is replaced and never written through; nothing is
// left behind when it cannot be completed. Only regular files are read: a name
// that is a symbolic link, a FIFO or a device is a file that cannot be opened,
// found so without waiting.
// Returns 0 (ZIP_OK) on success, ZIP_ERRNO when the archive cannot be created
// or put in place or a file cannot be opened or read, the writer's status when
// writing fails, and ZIP_INTERNALERROR when the copy buffer cannot be had or
// closing fails.
int ar_create_zip(const std::string& zip_path, const std::string& base_dir,
                  const std::vector<std::string>& names);

// Fills `date` with the file's modification time in local time; the epoch when
// the time cannot be read. Returns whether the time could be read. Dates
// outside what a zip entry can hold (1980 to 2107) are moved to the nearest end.
bool filetime(const std::string& path, tm_zip* date);

// Whether the file is large enough to need the zip64 form (4294967295 bytes or
// more). False when its size cannot be read.
bool is_large_file(const std::string& path);

}  // namespace support
