// Named library threads whose body runs only once they are started.
#pragma once

#include <pthread.h>

#include <atomic>
#include <string>

#include "orvellib/event.h"

namespace orvellib {

// Derive, implement run(), construct, then call start(). The system thread is
// created by the constructor but does not enter run() before start(), so a
// derived class finishes its construction first. The name shows in log lines
// and, cut to 15 bytes, in the system's thread list (top -H, debuggers).
// A detached thread deletes its own object when it exits; the owner of a
// joinable one calls join() and then deletes it. System failures abort the
// process through CodeLoggerAbort.
class Thread_posix {
 public:
  // An empty name is replaced by the thread's hexadecimal identifier.
  Thread_posix(const std::string& name, bool detached);
  // Neither joins nor stops the thread.
  virtual ~Thread_posix();
  Thread_posix(const Thread_posix&) = delete;
  Thread_posix& operator=(const Thread_posix&) = delete;

  virtual void run() = 0;

  // Lets the thread enter run(); false when the system thread does not exist.
  bool start();
  // Waits for the thread to end; logs and returns false on failure.
  bool join();
  // Ends the calling thread, which must be this one (run() may end early).
  [[noreturn]] void exit(int code);

  const std::string& getName() const { return name_; }

  // The calling thread's library name, or its system identifier as "0x..."
  // for threads the library did not start.
  static std::string getCurrentThreadName();

 private:
  static void* threadEntry(void* self);
  static void createKey();

  Event_posix startEvent_;
  std::string name_;
  bool detached_;
  bool created_;
  pthread_t thread_;

  static pthread_key_t tlsKey;
  static std::atomic<bool> tlsKeyExists;
};

}  // namespace orvellib
