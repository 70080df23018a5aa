/*
 * Makes a desktop file the handler for mailto links by running xdg-mime, waits for it and returns
 * a shell-style exit code.
 */
#include "platform/mail_handler.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace platform {

int setDefaultMailHandler(const std::string& desktopFile) {
  std::string program = "xdg-mime";
  std::string verb = "default";
  std::string scheme = "x-scheme-handler/mailto";
  std::string file = desktopFile;
  char* argv[] = {&program[0], &verb[0], &file[0], &scheme[0], nullptr};
  pid_t pid;
  // The name is passed as one argument, never through a shell.
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return 127;
  int status = 0;
  pid_t waited;
  // A signal can interrupt the wait; giving up then would leave the child unreaped.
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) return 127;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by SIGTERM (15) gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

}  // namespace platform
