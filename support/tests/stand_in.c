/* A stand-in for one of the client's processes; the tests run copies of it
 * under the client's executable names.
 *   stand_in            ends on SIGTERM
 *   stand_in stubborn   reports SIGTERM on standard output and keeps running
 *   stand_in init CMD…  stubborn; runs CMD and stays until it and every
 *                       process left to it have ended, with CMD's status. As
 *                       the first process of a PID namespace, nothing inside
 *                       that namespace can end it, and it is the parent of
 *                       every process orphaned there
 * The first two write "ready" once they run under their own name. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static void report_term(int sig) {
  (void)sig;
  static const char text[] = "TERM\n";
  ssize_t ignored = write(STDOUT_FILENO, text, sizeof text - 1);
  (void)ignored;
}

static void ignore_term(void) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = report_term;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, NULL);
}

static int run_child(char** argv) {
  pid_t child = fork();
  if (child < 0) return 127;
  if (child == 0) {
    signal(SIGTERM, SIG_DFL);
    execv(argv[0], argv);
    _exit(127);
  }
  int result = 127;
  for (;;) {
    int status;
    pid_t done = waitpid(-1, &status, 0);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return result;  // no children left
    if (done == child) result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

int main(int argc, char** argv) {
  if (argc > 2 && strcmp(argv[1], "init") == 0) {
    ignore_term();
    return run_child(argv + 2);
  }
  if (argc > 1 && strcmp(argv[1], "stubborn") == 0) ignore_term();
  static const char ready[] = "ready\n";
  if (write(STDOUT_FILENO, ready, sizeof ready - 1) < 0) return 1;
  for (;;) pause();
}
