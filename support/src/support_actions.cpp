#include "support/support_actions.h"

#include "orvellib/orvel_paths.h"
#include "support/log_archive.h"

namespace support {

bool performDeleteData(const ClientProcesses& client) {
  bool stopped = client.ensureNoZennoRunning();
  bool cleaned = orvellib::orvel_paths::cleanOrvelDirectory();
  return stopped && cleaned;
}

bool performZipLogs(const ClientProcesses& client) {
  client.ensureNoZennoRunning();
  return createZipOfLogFiles();
}

}  // namespace support
