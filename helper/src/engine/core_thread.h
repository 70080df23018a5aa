// The core thread: runs the Core of one connection in the embedded
// interpreter, from the import of its `startup` module until `launch_main`
// returns.
#pragma once

#include <memory>
#include <string>

#include "engine/core_process_info.h"
#include "orvellib/thread.h"

// The interpreter's home directory: set by the first run in the process, kept
// for its life, reused unchanged by later runs.
extern std::string* g_PYTHONHOME;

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
  // Steps with the interpreter; whether `launch_main` returned normally.
  bool runCore(const std::string& home, const std::string& script,
               const std::string& pluginDirectory);
  void releaseInfo();

  std::unique_ptr<CoreProcessInfo> info_;
};
