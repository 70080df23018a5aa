#include "process_table.h"

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace support {

namespace {

// The kernel keeps this many bytes of a process's name in /proc/<pid>/comm.
constexpr size_t kCommLength = 15;

std::string procPath(pid_t pid, const char* entry) {
  return "/proc/" + std::to_string(pid) + "/" + entry;
}

struct ProcessStatus {
  char state = 0;
  uid_t realUid = 0;
  uid_t effectiveUid = 0;
  long threads = 0;
};

// From /proc/<pid>/status.
bool readStatus(pid_t pid, ProcessStatus* status) {
  std::ifstream in(procPath(pid, "status"));
  if (!in) return false;
  bool haveState = false, haveUid = false, haveThreads = false;
  std::string line;
  while (std::getline(in, line) && !(haveState && haveUid && haveThreads)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "State:") {
      fields >> status->state;
      haveState = !fields.fail();
    } else if (key == "Uid:") {
      unsigned long r, e;
      fields >> r >> e;
      status->realUid = static_cast<uid_t>(r);
      status->effectiveUid = static_cast<uid_t>(e);
      haveUid = !fields.fail();
    } else if (key == "Threads:") {
      fields >> status->threads;
      haveThreads = !fields.fail();
    }
  }
  return haveState && haveUid && haveThreads;
}

// The file name of the process's executable; its short name from comm when the
// executable link cannot be read (a process that made itself non-dumpable).
bool executableMatches(pid_t pid, const std::string& executable) {
  char target[4096];
  ssize_t len = readlink(procPath(pid, "exe").c_str(), target, sizeof target - 1);
  if (len > 0) {
    std::string path(target, static_cast<size_t>(len));
    static const std::string kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() &&
        path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
      path.erase(path.size() - kDeleted.size());
    }
    return path.substr(path.rfind('/') + 1) == executable;
  }
  std::ifstream in(procPath(pid, "comm"));
  std::string comm;
  if (!in || !std::getline(in, comm)) return false;
  return comm == executable.substr(0, kCommLength);
}

// Through syscall(): the C library's wrappers are recent and its header lacks C
// linkage in some releases.
int openPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

int signalPidfd(int fd, int sig) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

bool isLiveUserProcess(pid_t pid, const std::string& executable) {
  ProcessStatus status;
  if (!readStatus(pid, &status)) return false;
  // A zombie has terminated; but a main thread that ended before the others
  // also shows as one, and that process still runs.
  bool ended = status.state == 'Z' || status.state == 'X' || status.state == 'x';
  if (ended && status.threads <= 1) return false;
  uid_t me = getuid();
  if (status.realUid != me || status.effectiveUid != me) return false;
  return executableMatches(pid, executable);
}

}  // namespace

std::vector<pid_t> findUserProcesses(const std::string& executable) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  pid_t self = getpid();
  while (struct dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0 || pid == self) continue;
    if (isLiveUserProcess(static_cast<pid_t>(pid), executable)) {
      found.push_back(static_cast<pid_t>(pid));
    }
  }
  closedir(proc);
  return found;
}

void signalUserProcesses(const std::vector<pid_t>& pids, const std::string& executable, int sig) {
  for (pid_t pid : pids) {
    int fd = openPidfd(pid);
    if (fd < 0) {
      // Kernels before 5.3 have no pidfd; the check and the signal are then as
      // close together as they can be.
      if (errno == ENOSYS && isLiveUserProcess(pid, executable)) kill(pid, sig);
      continue;
    }
    if (isLiveUserProcess(pid, executable)) signalPidfd(fd, sig);
    close(fd);
  }
}

}  // namespace support
