// The live processes of this user, found by executable name in /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace support {

// Processes of this user (real and effective uid both the caller's real uid)
// that have not terminated (zombies have) and whose executable's file name is
// `executable`. The caller itself is never included.
std::vector<pid_t> findUserProcesses(const std::string& executable);

// Sends `sig` to each of `pids` that still is such a process. The process is
// pinned (pidfd) before it is checked, so a number reused in between is never
// signalled.
void signalUserProcesses(const std::vector<pid_t>& pids, const std::string& executable, int sig);

}  // namespace support
