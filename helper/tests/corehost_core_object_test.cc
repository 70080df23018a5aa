// The core module in the test kit with a small echo Core run by the embedded
// interpreter: a connection's round trip, the object's states, and many
// connections in one process without leaking descriptors or threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corehost_test_support.h"
#include "helper_test_support.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"
#include "protocol/messages.h"

namespace {

using orvellib::osutil::joinPath;

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class CoreObjectTest : public helper_test::PageTest {
 protected:
  void SetUp() override {
    if (!corehost_test::installEchoCore(orvellib::orvel_paths::getIncludedComponentsDirectory())) {
      GTEST_SKIP() << "no assembled Core in ZENNO_BUILD_DIR";
    }
    ASSERT_EQ("ok",
              eval("var core = _zenno.createModule('core'); var got = [], drops = 0;"
                   "function onMessage(a, b, n) { got.push(a + '|' + b + '|' + n); }"
                   "function onDropped() { drops++; }"
                   "function start() {"
                   "  return core.startup(onMessage, onDropped, 'x', 'y', false, false); }"
                   "function attempt(f) {"
                   "  try { return String(f()); } catch (e) { return 'thrown: ' + e.message; } }"
                   "'ok'"));
  }

  // String(result) of `call`, or "thrown: " and the message of its exception.
  std::string attempt(const std::string& call) {
    return eval("attempt(function () { return " + call + "; })");
  }

  // One connection, then the process's descriptors and threads as a test
  // compares them later: the first run opens the interpreter's output file,
  // which stays open until the next run replaces it.
  void settle() {
    EXPECT_EQ("true", eval("start() && core.sendMessage('warm', '', 0)"));
    eval("core.disconnect()");
    renderer_->RunUntilIdle();
    descriptors_ = corehost_test::openDescriptorCount();
    threads_ = corehost_test::threadCount();
  }

  // Runs the renderer's tasks until `condition` (a script) is true.
  bool runUntil(const std::string& condition) {
    for (int i = 0; i < 500; ++i) {
      renderer_->RunUntilIdle();
      if (eval(condition) == "true") return true;
      usleep(10000);
    }
    return false;
  }

  int descriptors_ = -1;
  int threads_ = -1;
};

TEST_F(CoreObjectTest, RoundTripThenDisconnectThenDroppedAfterItReturned) {
  EXPECT_EQ("true", eval("start()"));
  EXPECT_EQ("true", eval("core.sendMessage('op', 'args', 7)"));
  ASSERT_TRUE(runUntil("got.length == 1"));
  EXPECT_EQ("op|args|7", eval("got[0]"));
  // The dropped call is posted during the wait and runs only afterwards.
  EXPECT_EQ("0", eval("core.disconnect(); drops"));
  renderer_->RunUntilIdle();
  EXPECT_EQ("1", eval("drops"));
  EXPECT_EQ("false", eval("core.sendMessage('late', '', 1)"));
}

TEST_F(CoreObjectTest, StatesWithoutAConnection) {
  std::string before = home_.browserLog();
  EXPECT_EQ("false", eval("core.sendMessage('a', 'b', 1)"));
  EXPECT_EQ("undefined", eval("core.disconnect('ignored', 2)"));
  std::string added = home_.browserLog().substr(before.size());
  EXPECT_NE(std::string::npos, added.find("Disconnecting."));
  EXPECT_EQ(std::string::npos, added.find("Shutting down connection."));
  // A connection after that starts normally and a second start is refused.
  EXPECT_EQ("true", eval("start()"));
  EXPECT_EQ(
      "thrown: Core thread already created, must disconnect before starting a new one "
      "with startup() call.",
      attempt("start()"));
  EXPECT_EQ("true", eval("core.sendMessage('still', '', 2)"));
  ASSERT_TRUE(runUntil("got.length == 1"));
  eval("core.disconnect()");
}

TEST_F(CoreObjectTest, ArgumentErrors) {
  const struct {
    const char* call;
    const char* message;
  } cases[] = {
      {"core.startup()", "Method does not take 0 parameters."},
      {"core.startup(onMessage, onDropped, 'a')", "Method does not take 3 parameters."},
      {"core.startup(1, onDropped, 'a', 'b', true, true)",
       "Type of argument 0 is incorrect - excpected a function reference."},
      {"core.startup(onMessage, {}, 'a', 'b', true, true)",
       "Type of argument 1 is incorrect - excpected a function reference."},
      {"core.startup(onMessage, onDropped, 1, 'b', true, true)",
       "Type of argument 2 is incorrect - expected a string."},
      {"core.startup(onMessage, onDropped, 'a', null, true, true)",
       "Type of argument 3 is incorrect - expected a string."},
      {"core.startup(onMessage, onDropped, 'a', 'b', 1, true)",
       "Type of argument 4 is incorrect - expected an bool."},
      {"core.startup(onMessage, onDropped, 'a', 'b', true, 'true')",
       "Type of argument 5 is incorrect - expected an bool."},
      {"core.startup(onMessage, onDropped, 'a', 'b', true, true, 7)",
       "Method does not take 7 parameters."},
      {"core.sendMessage('a', 'b', -1)",
       "Argument 2 is out of range - should be an unsigned integer."},
      {"core.sendMessage('a', 'b', 1.5)", "Type of argument 2 is incorrect - expected an integer."},
      {"core.sendMessage('a', 'b', 1, 2)", "Method does not take 4 parameters."},
      {"core.sendMessage(1, 'b', 1)", "Type of argument 0 is incorrect - expected a string."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string("thrown: ") + c.message, attempt(c.call)) << c.call;
  }
  // None of them started anything.
  EXPECT_EQ(std::string::npos, home_.browserLog().find("Core thread starting up."));
}

TEST_F(CoreObjectTest, DroppingTheLastReferenceShutsTheConnectionDown) {
  EXPECT_EQ("true", eval("start()"));
  eval("core = null");
  renderer_->CollectGarbage();
  renderer_->RunUntilIdle();
  std::string log = home_.browserLog();
  size_t destroying = log.find("Destroying the CoreObject.");
  ASSERT_NE(std::string::npos, destroying);
  EXPECT_NE(std::string::npos, log.find("Connection shutdown complete.", destroying));
  EXPECT_EQ("1", eval("drops"));
}

TEST_F(CoreObjectTest, ReleasedContextShutsItsConnectionDown) {
  settle();

  // The callbacks' closures reach the object, which holds the callbacks: only
  // the context's release can end the connection.
  for (int load = 0; load < 3; ++load) {
    ASSERT_EQ("ok", eval("var core = _zenno.createModule('core');"
                         "core.startup(function () { core.x = 1; }, function () { core.y = 1; },"
                         "             '', '', false, false) && core.sendMessage('a', 'b', 1);"
                         "'ok'"))
        << load;
    renderer_->Reload(frame_);
  }
  // The tasks posted for the old pages let go of their callbacks once run.
  renderer_->RunUntilIdle();
  renderer_->CollectGarbage();
  renderer_->RunUntilIdle();
  std::string log = home_.browserLog();
  EXPECT_EQ(4u, countOf(log, "Connection shutdown complete.")) << log;
  EXPECT_EQ(4u, countOf(log, "Destroying the CoreObject."));
  EXPECT_EQ(descriptors_, corehost_test::openDescriptorCount());
  EXPECT_EQ(threads_, corehost_test::threadCount());
}

TEST_F(CoreObjectTest, FloodingCoreLeavesTimersTheirTurnAndNothingAfterDisconnect) {
  // Each time the Core queues everything at once while the renderer thread
  // runs nothing, and the receive thread posts what it may.
  EXPECT_EQ("true", eval("start() && core.sendMessage('flood', '5000', 1)"));
  usleep(300000);
  eval("core.disconnect()");
  renderer_->RunUntilEmpty();
  EXPECT_EQ("0", eval("got.length"));
  EXPECT_EQ("1", eval("drops"));

  eval("got = []");
  EXPECT_EQ("true", eval("start() && core.sendMessage('flood', '5000', 1)"));
  usleep(300000);
  eval("var atTimer = -1; setTimeout(function () { atTimer = got.length; }, 0)");
  ASSERT_TRUE(runUntil("atTimer >= 0"));
  EXPECT_LT(std::stoi(eval("atTimer")), 1000);
  ASSERT_TRUE(runUntil("got.length == 5000"));
  eval("core.disconnect()");
}

TEST_F(CoreObjectTest, AnotherCoreAfterTheFirstRunAsksForANewProcess) {
  settle();
  renderer_->TakeSentMessages();
  // A Core installed since: core.ini names it.
  std::string other = joinPath(home_.root(), "installed");
  ASSERT_TRUE(corehost_test::installEchoCore(other));
  helper_test::writeFile(joinPath(home_.plugin(), "core.ini"),
                         "[install]\nlocation=" + joinPath(other, "Core") + "\n");
  size_t before = home_.browserLog().size();

  EXPECT_EQ("false", eval("start()"));
  std::vector<runtime::testkit::SentMessage> sent = renderer_->TakeSentMessages();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(PID_BROWSER, sent[0].target);
  EXPECT_EQ(kReplaceRenderProcessRequest, sent[0].message->GetName().ToString());
  EXPECT_EQ(helper_test::pageURL("/app/index.html"),
            sent[0]
                .message->GetArgumentList()
                ->GetString(ReplaceRenderProcessRequestArgs::kURL)
                .ToString());
  std::string added = home_.browserLog().substr(before);
  EXPECT_NE(std::string::npos, added.find("cannot be started again")) << added;
  EXPECT_EQ(std::string::npos, added.find("Core thread starting up."));
  // Nothing was started: disconnect has nothing to do and a send fails.
  EXPECT_EQ("false", eval("core.sendMessage('a', 'b', 1)"));
  EXPECT_EQ(descriptors_, corehost_test::openDescriptorCount());
  EXPECT_EQ(threads_, corehost_test::threadCount());
}

TEST_F(CoreObjectTest, ThousandConnectionsLeakNoDescriptorsOrThreads) {
  settle();

  const int kCycles = 1000;
  for (int i = 0; i < kCycles; ++i) {
    ASSERT_EQ("true", eval("start() && core.sendMessage('cycle', 'x', " + std::to_string(i) + ")"))
        << i;
    eval("core.disconnect()");
    if (i % 50 == 0) renderer_->RunUntilIdle();
  }
  renderer_->RunUntilIdle();
  EXPECT_EQ(std::to_string(kCycles + 1), eval("drops"));
  EXPECT_EQ(descriptors_, corehost_test::openDescriptorCount());
  EXPECT_EQ(threads_, corehost_test::threadCount());
}

}  // namespace
