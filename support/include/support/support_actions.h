// The background work of the tool's two actions, run off the main thread.
#pragma once

#include "support/client_processes.h"

namespace support {

// Stops the client, then, whatever that gave, deletes its data files
// (orvel_paths::cleanOrvelDirectory). True only when both succeeded.
bool performDeleteData(const ClientProcesses& client);

// Stops the client (a client that cannot be ended does not stop the archive),
// then writes the log archive. The archive's result alone is returned.
bool performZipLogs(const ClientProcesses& client);

}  // namespace support
