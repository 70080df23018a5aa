/*
 * Builds a small Core around a Python script and counts the process's descriptors and threads from
 * /proc/self, so a test can compare the counts before and after its connections. The version and
 * startup files are written out, while Python and Code/modules are only links into the assembled
 * Core, which must stay in place while the tests run. A count is -1 when its directory cannot be
 * opened.
 */
#include "corehost_test_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "helper_test_support.h"
#include "orvellib/osutil.h"

namespace corehost_test {

using orvellib::osutil::joinPath;

namespace {

// The inner loop empties the queue before the script checks whether it is still open, so messages
// queued before a close are still answered. Otherwise it sleeps in os.read, and an end of file
// there also ends it.
const char kEchoCore[] = R"(import os, sys
sys.path.append(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "modules"))
import qbridge

def launch_main(script, plugin, first, second, base, debug, console, components,
                context, ui_to_core, core_to_ui, signal_fd):
    qbridge.init(context)
    incoming = qbridge.json_msg_queue(qptr=ui_to_core)
    outgoing = qbridge.json_msg_queue(qptr=core_to_ui)
    while True:
        while True:
            message = incoming.receiveMessage()
            if message is None:
                break
            if message[0] == b"flood":
                # As many answers as the request's text says, as fast as it can.
                for n in range(int(message[1])):
                    outgoing.sendMessage(b"flood", b"", n)
                continue
            outgoing.sendMessage(*message)
        if not incoming.is_open() or not os.read(signal_fd, 4096):
            return
)";

int countEntries(const char* directory) {
  DIR* dir = opendir(directory);
  if (dir == nullptr) return -1;
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count - (std::string(directory) == "/proc/self/fd" ? 1 : 0);  // opendir's own
}

}  // namespace

bool installEchoCore(const std::string& resourcesDirectory) {
  const char* build = std::getenv("ZENNO_BUILD_DIR");
  if (build == nullptr) return false;
  std::string assembled = joinPath(build, "lib/zenno/Core");
  if (!orvellib::osutil::pathIsDir(joinPath(assembled, "Python"))) return false;
  std::string core = joinPath(resourcesDirectory, "Core");
  helper_test::writeFile(joinPath(core, "version.txt"), "1.0\n");
  helper_test::writeFile(joinPath(core, "Code/orvel/startup.py"), kEchoCore);
  // symlink fails when the name exists, so a second install into the same directory returns false.
  return symlink(joinPath(assembled, "Python").c_str(), joinPath(core, "Python").c_str()) == 0 &&
         symlink(joinPath(assembled, "Code/modules").c_str(),
                 joinPath(core, "Code/modules").c_str()) == 0;
}

int openDescriptorCount() { return countEntries("/proc/self/fd"); }
int threadCount() {
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    // A thread that ends during the listing has no comm file left to read and is not counted.
    if (std::getline(comm, name) && name.rfind("Zenno", 0) == 0) ++count;
  }
  closedir(dir);
  return count;
}

}  // namespace corehost_test
