// Stopping the client, with copies of a stand-in program running under the
// client's executable names. These tests run in a private PID namespace, so the
// names never reach a real client on the machine.
#include "support/client_processes.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/support_actions.h"

namespace support {
namespace {

const ClientApp& mainApp() { return zennoClientApps()[0]; }
const ClientApp& helperApp() { return zennoClientApps()[1]; }
const ClientApp& helperNPApp() { return zennoClientApps()[2]; }

// One running copy of the stand-in, its standard output on a pipe.
class StandIn {
 public:
  StandIn(const std::string& path, bool stubborn, uid_t uid = 0, bool asUser = false) {
    int fds[2];
    if (pipe(fds) != 0) abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      if (asUser && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
      execl(path.c_str(), path.c_str(), stubborn ? "stubborn" : nullptr, nullptr);
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
    // Running under its own name only once it has said so.
    for (int i = 0; i < 100 && output_.find("ready\n") == std::string::npos; ++i) {
      pollfd p{out_, POLLIN, 0};
      poll(&p, 1, 100);
      readOutput();
    }
    ready_ = output_.find("ready\n") != std::string::npos;
  }
  ~StandIn() {
    if (!reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }

  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }
  bool sawTerm() {
    readOutput();
    return output_.find("TERM\n") != std::string::npos;
  }
  bool running() {
    if (reaped_) return false;
    int status;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }
  // Waits for the end and returns the signal that ended it (0 for an exit).
  int endingSignal() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

 private:
  void readOutput() {
    char buf[256];
    ssize_t n;
    while ((n = read(out_, buf, sizeof buf)) > 0) output_.append(buf, static_cast<size_t>(n));
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool ready_ = false;
  bool reaped_ = false;
  std::string output_;
};

class ClientProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/support-stand-ins-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    // Readable by every user: one test runs a copy under another uid.
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override {
    for (const std::string& copy : copies_) unlink(copy.c_str());
    rmdir(dir_.c_str());
  }

  // A copy of the stand-in named `executable`.
  std::string standInNamed(const std::string& executable) {
    std::string path = dir_ + "/" + executable;
    std::ifstream in(STAND_IN_PATH, std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf();
    out.close();
    chmod(path.c_str(), 0755);
    copies_.push_back(path);
    return path;
  }

  // Counts the wait steps instead of sleeping them out; `onStep` sees each
  // step's number (from 1).
  ClientProcesses clientWithCountedSteps(std::function<void(int)> onStep = nullptr) {
    return ClientProcesses(zennoClientApps(), [this, onStep](int ms) {
      EXPECT_EQ(ms, kPollStepMs);
      ++steps_;
      if (onStep) onStep(steps_);
      usleep(50000);  // time enough for a signal sent before this step to land
    });
  }

  std::string dir_;
  std::vector<std::string> copies_;
  int steps_ = 0;
};

TEST_F(ClientProcessesTest, NothingRunningPassesWithoutWaiting) {
  // A client process that has ended but is not yet reaped counts as gone.
  StandIn zombie(standInNamed(helperApp().executable), false);
  ASSERT_TRUE(zombie.ready());
  kill(zombie.pid(), SIGKILL);
  for (int i = 0; i < 100; ++i) {
    siginfo_t info{};
    if (waitid(P_PID, zombie.pid(), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid) break;
    usleep(10000);
  }

  ClientProcesses client = clientWithCountedSteps();
  EXPECT_FALSE(client.isAppRunning(helperApp().bundleId));
  EXPECT_FALSE(client.isAppRunning("com.example.Unknown"));
  EXPECT_TRUE(client.ensureNoZennoRunning());
  EXPECT_EQ(steps_, 0);
}

TEST_F(ClientProcessesTest, WaitLimitsCountSteps) {
  struct Case {
    int limit;
    bool running;
    bool gone;
    int steps;
  } cases[] = {
      {0, false, false, 0},     {-250, false, false, 0}, {5000, false, true, 0},
      {5000, true, false, 20},  {2000, true, false, 8},  {300, true, false, 2},
      {250, true, false, 1},
  };
  StandIn app(standInNamed(mainApp().executable), true);
  ASSERT_TRUE(app.ready());
  ClientProcesses client = clientWithCountedSteps();
  for (const Case& c : cases) {
    steps_ = 0;
    const std::string id = c.running ? mainApp().bundleId : helperApp().bundleId;
    EXPECT_EQ(client.waitForAppToQuit(id, c.limit), c.gone) << c.limit;
    EXPECT_EQ(steps_, c.steps) << c.limit;
  }
  EXPECT_FALSE(app.sawTerm());
}

TEST_F(ClientProcessesTest, ClientThatQuitsByItselfIsNotSignalled) {
  StandIn app(standInNamed(mainApp().executable), false);
  ASSERT_TRUE(app.ready());
  ClientProcesses client = clientWithCountedSteps([&](int step) {
    if (step == 3) kill(app.pid(), SIGUSR1);
  });
  EXPECT_TRUE(client.ensureNoZennoRunning());
  EXPECT_EQ(app.endingSignal(), SIGUSR1);
  EXPECT_GE(steps_, 3);
  EXPECT_LT(steps_, 20);
}

TEST_F(ClientProcessesTest, ClientEndsOnThePoliteRequestAfterItsQuitWait) {
  StandIn app(standInNamed(mainApp().executable), false);
  ASSERT_TRUE(app.ready());
  ClientProcesses client = clientWithCountedSteps();
  EXPECT_TRUE(client.ensureNoZennoRunning());
  EXPECT_EQ(app.endingSignal(), SIGTERM);
  EXPECT_GE(steps_, 20);  // 5000 ms counted before the request
  EXPECT_LT(steps_, 40);
}

TEST_F(ClientProcessesTest, StubbornHelperIsForcedAfterItsTwoWaits) {
  StandIn helper(standInNamed(helperApp().executable), true);
  ASSERT_TRUE(helper.ready());
  std::vector<bool> termSeen;
  ClientProcesses client = clientWithCountedSteps([&](int) { termSeen.push_back(helper.sawTerm()); });

  EXPECT_TRUE(client.ensureNoZennoRunning());
  EXPECT_EQ(helper.endingSignal(), SIGKILL);
  // 2000 ms to quit, the polite request, 2000 ms more, then the forced end,
  // which is seen within its 4000 ms.
  ASSERT_GE(termSeen.size(), 16u);
  EXPECT_LT(termSeen.size(), 32u);
  for (size_t step = 0; step < 8; ++step) EXPECT_FALSE(termSeen[step]) << step + 1;
  EXPECT_TRUE(termSeen[15]);
}

TEST_F(ClientProcessesTest, ProcessOfAnotherUserIsNeverSignalled) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process under another uid";
  const uid_t nobody = 65534;
  StandIn other(standInNamed(helperApp().executable), true, nobody, true);
  ASSERT_TRUE(other.ready());
  StandIn own(standInNamed(helperNPApp().executable), false);
  ASSERT_TRUE(own.ready());

  ClientProcesses client = clientWithCountedSteps();
  EXPECT_FALSE(client.isAppRunning(helperApp().bundleId));
  client.terminateApp(helperApp().bundleId, true);
  EXPECT_TRUE(client.ensureNoZennoRunning());
  EXPECT_EQ(own.endingSignal(), SIGTERM);  // this user's process was handled
  EXPECT_TRUE(other.running());
  EXPECT_FALSE(other.sawTerm());
}

// Run as its own test with a stubborn helper as the first process of the PID
// namespace, which nothing inside the namespace can end.
TEST_F(ClientProcessesTest, UnstoppableHelperFailsTheSequence) {
  if (!getenv("SUPPORT_UNSTOPPABLE_HELPER")) GTEST_SKIP() << "needs the unstoppable helper run";
  char data[] = "/tmp/support-data-XXXXXX";
  ASSERT_NE(mkdtemp(data), nullptr);
  std::string maker = std::string(data) + "/Orvel";
  ASSERT_EQ(mkdir(maker.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((maker + "/Cache").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((maker + "/Plugin").c_str(), 0700), 0);
  std::ofstream(maker + "/Plugin/core.log") << "log\n";
  setenv("XDG_DATA_HOME", data, 1);

  StandIn later(standInNamed(helperNPApp().executable), false);
  ASSERT_TRUE(later.ready());
  ClientProcesses client = clientWithCountedSteps();

  EXPECT_FALSE(client.ensureNoZennoRunning());
  EXPECT_EQ(steps_, 8 + 8 + 16);  // the helper's whole sequence, then nothing more
  EXPECT_TRUE(later.running());

  // The data files are deleted even so, and the action reports its failure.
  EXPECT_FALSE(performDeleteData(client));
  struct stat st;
  EXPECT_NE(stat((maker + "/Plugin").c_str(), &st), 0);
  EXPECT_EQ(stat((maker + "/Cache").c_str(), &st), 0);
  EXPECT_TRUE(later.running());
  rmdir((maker + "/Cache").c_str());
  rmdir(maker.c_str());
  rmdir(data);
}

}  // namespace
}  // namespace support
