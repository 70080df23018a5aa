// The core thread: runs the Core of one connection in the embedded
// interpreter, from the import of its `startup` module until `launch_main`
// returns. However the run ends (the Core returned or raised, or it could not
// be started at all) the thread closes the Core to UI queue as it ends, so
// the page's dropped-connection callback runs.
#pragma once

#include <memory>
#include <string>

#include "corehost/core_process_info.h"
#include "orvellib/thread.h"

// The interpreter's home directory: set by the first run in the process, kept
// for its life, reused unchanged by later runs.
extern std::string* g_PYTHONHOME;

// Whether the process's interpreter was set up (or its start tried) for a Core
// other than the one in `coreDirectory`: the interpreter cannot be set up
// again, so that Core can only run in a new process. `home` gets the
// interpreter's home when there is one. Any thread.
bool interpreterIsForAnotherCore(const std::string& coreDirectory, std::string* home);

// The Core a run of it uses, and why there is none. Any thread.
struct CoreToRun {
  std::string directory;
  std::string home;    // the interpreter's: the first run in the process fixes it
  std::string script;  // the startup script
};
enum class CoreLookup {
  kFound,
  kNoDirectory,      // neither an installed nor an included Core
  kAnotherCore,      // the interpreter is another Core's; `home` names it
  kNoStartupScript,  // `directory` and `home` are set
};
CoreLookup findCoreToRun(CoreToRun* core);

class CoreThread : public orvellib::Thread_posix {
 public:
  // Takes the connection's record; the thread waits until start().
  explicit CoreThread(std::unique_ptr<CoreProcessInfo> info);
  // Frees the record (closing the Core's end of the signal socket) if the run
  // has not already.
  ~CoreThread() override;

  // Ends with 0 when `launch_main` returned, -1 otherwise.
  void run() override;

 private:
  [[noreturn]] void finish(int code);
  // Steps with the interpreter; whether `launch_main` returned normally.
  bool runCore(const std::string& home, const std::string& script,
               const std::string& pluginDirectory);
  void releaseInfo();

  std::unique_ptr<CoreProcessInfo> info_;
  // Kept apart from the record, which goes before the run ends.
  a_squeue_t* coreToUiQueue_;
};
