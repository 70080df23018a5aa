// Runs the log archive for the Python tests, which check the archives with
// zipfile and unzip:
//   support_archive_probe zip ZIP_PATH BASE_DIR [NAME...]   prints ar_create_zip's result
//   support_archive_probe logs                             prints createZipOfLogFiles's result
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/log_archive.h"

int main(int argc, char** argv) {
  if (argc >= 4 && strcmp(argv[1], "zip") == 0) {
    std::vector<std::string> names(argv + 4, argv + argc);
    printf("%d\n", support::ar_create_zip(argv[2], argv[3], names));
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "logs") == 0) {
    printf("%d\n", support::createZipOfLogFiles() ? 1 : 0);
    return 0;
  }
  fprintf(stderr, "usage: %s zip ZIP_PATH BASE_DIR [NAME...] | logs\n", argv[0]);
  return 2;
}
