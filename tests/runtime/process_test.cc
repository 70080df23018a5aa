// The two processes and the channel between them: messages both ways, a
// render process that crashes or breaks the protocol, and one that is sent
// garbage.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "cef_app.h"
#include "ipc/ipc_decoder.h"
#include "runtime_fixture.h"

namespace runtime_test {

namespace {

using ProcessTest = RuntimeTest;

TEST_F(ProcessTest, MessagesTravelBothWaysWithTypedArguments) {
  ASSERT_TRUE(WaitFor("message", "Test.BrowserCreated"));
  CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("Test.Echo");
  CefRefPtr<CefListValue> args = m->GetArgumentList();
  args->SetString(0, "h\xc3\xa9llo \xf0\x9f\x93\xa7");
  args->SetInt(1, -42);
  args->SetDouble(2, 2.5);
  args->SetBool(3, true);
  args->SetNull(4);
  args->SetString(5, "");
  ASSERT_TRUE(host_->SendProcessMessage(browser_, m));
  ASSERT_TRUE(WaitFor("message", "Test.Echo.Reply"));
  std::vector<Event> replies = Messages("Test.Echo.Reply");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].args, ArgsText(args));
  // Several in a row keep their order.
  for (int k = 0; k < 50; ++k) Send("Order", {std::to_string(k)});
  ASSERT_TRUE(RunUntil([&] { return Messages("Test.Received").size() == 50; }));
  std::vector<Event> received = Messages("Test.Received");
  for (int k = 0; k < 50; ++k)
    EXPECT_EQ(received[k].args, (std::vector<std::string>{"s:Order", "s:" + std::to_string(k)}));
}

TEST_F(ProcessTest, PageMessagesReachTheBrowser) {
  WriteFile("index.html", "<script>testapp.send('Page.Hello', 'x', 7, 1.5, false, null)</script>");
  ASSERT_TRUE(LoadAndWait(FileURL("index.html")));
  std::vector<Event> hello = Messages("Page.Hello");
  ASSERT_EQ(hello.size(), 1u);
  EXPECT_EQ(hello[0].args,
            (std::vector<std::string>{"s:x", "i:7", "d:1.500000", "b:0", "null"}));
}

TEST_F(ProcessTest, MalformedFrameFromTheRenderProcessClosesTheChannel) {
  ASSERT_TRUE(WaitFor("message", "Test.BrowserCreated"));
  Send("Test.Garbage");
  ASSERT_TRUE(WaitFor("gone"));
  EXPECT_EQ(recorder_->events.back().code, TS_PROTOCOL_ERROR);
  EXPECT_FALSE(host_->IsConnected());
  EXPECT_FALSE(host_->LoadURL(browser_, "file:///"));
}

TEST_F(ProcessTest, CrashingRenderProcessIsReported) {
  Send("Test.Crash");
  ASSERT_TRUE(WaitFor("gone"));
  EXPECT_EQ(recorder_->events.back().code, TS_PROCESS_CRASHED);
  EXPECT_EQ(recorder_->events.back().detail, SIGSEGV);
}

TEST_F(ProcessTest, CloseEndsTheRenderProcessCleanly) {
  ASSERT_TRUE(WaitFor("message", "Test.BrowserCreated"));
  int pid = host_->GetProcessId();
  EXPECT_EQ(host_->Close(), 0);
  EXPECT_NE(kill(pid, 0), 0);  // reaped
  host_ = nullptr;
  RunUntil([] { return false; }, 50);
  EXPECT_EQ(Count("gone"), 0u);  // a deliberate close is no termination report
}

// The render process is started by hand here, so the test can speak for the
// browser process on the socket.
TEST(RenderProcessTest, MalformedFrameFromTheBrowserEndsTheRenderProcess) {
  std::string path = TestRendererPath();
  const char* renderer = path.c_str();
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"length zero", std::string("\0\0\0\0", 4)},
      {"unknown frame type", std::string("\x03\0\0\0\x63\0\0", 7)},
      {"render-to-browser frame", std::string("\x03\0\0\0\x14\0\0", 7)},  // kReady
      {"truncated string", std::string("\x0c\0\0\0\x03\x02\0\x02\x01\0\0\0\x05\x09\0\0", 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(sv[1], 3);
      execl(renderer, renderer, "--type=renderer", "--ipc-fd=3", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(sv[1]);
    // Wait for the Ready frame.
    cef_ipc::FrameDecoder decoder;
    cef_ipc::Frame frame;
    char buf[4096];
    bool ready = false;
    while (!ready) {
      ssize_t n = read(sv[0], buf, sizeof buf);
      ASSERT_GT(n, 0);
      decoder.Feed(buf, static_cast<size_t>(n));
      while (decoder.Next(&frame) == cef_ipc::FrameDecoder::kFrame)
        ready |= frame.type == cef_ipc::FrameType::kReady;
    }
    ASSERT_EQ(write(sv[0], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    // The render process closes the channel and exits with 1.
    while (read(sv[0], buf, sizeof buf) > 0) {
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    close(sv[0]);
  }
}

TEST(RenderProcessTest, ExecuteProcessWithoutTypeReturnsAtOnce) {
  const char* argv[] = {"browser", "--cache-path=/tmp/x", nullptr};
  CefMainArgs args(2, const_cast<char**>(argv));
  EXPECT_EQ(CefExecuteProcess(args, nullptr, nullptr), -1);
  const char* bad[] = {"helper", "--type=renderer", "--ipc-fd=999", nullptr};
  CefMainArgs no_channel(3, const_cast<char**>(bad));
  EXPECT_EQ(CefExecuteProcess(no_channel, nullptr, nullptr), 1);
}

}  // namespace
}  // namespace runtime_test
