// zenno-shell as a user runs it, with the test render application as its
// render process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime_fixture.h"

namespace {

struct ShellRun {
  int status = -1;
  std::string out;
  std::string err;
};

using scratch::readFile;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    shell_ = runtime_test::ShellPath();
    renderer_ = runtime_test::TestRendererPath();
  }

  std::string Page(const std::string& name, const std::string& html) {
    scratch::writeFile(dir_ / name, html);
    return dir_ / name;
  }

  ShellRun Shell(const std::vector<std::string>& args, bool with_helper = true) {
    std::string cmd = Quote(shell_);
    if (with_helper) cmd += " --helper " + Quote(renderer_);
    for (const std::string& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote(dir_ / "out") + " 2>" + Quote(dir_ / "err") + " </dev/null";
    int raw = std::system(cmd.c_str());
    ShellRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(dir_ / "out");
    run.err = readFile(dir_ / "err");
    return run;
  }

  scratch::TempDir dir_;
  std::string shell_;
  std::string renderer_;
};

const char kShutdown[] = "testapp.send('Zenno.Shutdown.Request')";

TEST_F(ShellTest, RunsThePageAndExitsWhenItAsksToShutDown) {
  std::string page = Page("p.html",
                          "<script>console.log('hello ' + location.href);"
                          "console.error('careful');</script>"
                          "<script>\nundefinedFunction();</script>"
                          "<script>setTimeout(function(){" + std::string(kShutdown) + "}, 5)</script>");
  ShellRun run = Shell({page});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "hello file://" + page + "\n");
  EXPECT_NE(run.err.find("careful (file://" + page + ":1)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Uncaught ReferenceError: undefinedFunction is not defined (file://" +
                         page + ":2)"),
            std::string::npos)
      << run.err;
}

TEST_F(ShellTest, ExitStatusesForFailedLoadsAndTimeouts) {
  ShellRun missing = Shell({dir_ / "nothing.html"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot load"), std::string::npos);
  ShellRun cancelled = Shell({"file:///cancel-me.html"});
  EXPECT_EQ(cancelled.status, 2);
  ShellRun timeout = Shell({"--timeout", "0.3", Page("idle.html", "<p>idle</p>")});
  EXPECT_EQ(timeout.status, 3);
  EXPECT_NE(timeout.err.find("timed out"), std::string::npos);
}

TEST_F(ShellTest, SendsMessagesAfterLoadAndTracesWhatComesBack) {
  std::string page = Page("t.html", "<script>testapp.send('Page.Loaded', 1)</script>");
  std::string trace = dir_ / "trace.jsonl";
  ShellRun run = Shell({"--trace", trace, "--send", "Test.Echo:[\"a\\\"b\", 2, 0.5, true, null]",
                   "--send", "Plain", "--send",
                   "Test.Eval:[\"" + std::string(kShutdown) + "\"]", page});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(trace),
            "{\"name\":\"Test.BrowserCreated\",\"args\":[1]}\n"
            "{\"name\":\"Test.Navigation\",\"args\":[\"file://" + page + "\",5,false,true]}\n"
            "{\"name\":\"Test.ContextCreated\",\"args\":[\"file://" + page + "\",true,1]}\n"
            "{\"name\":\"Page.Loaded\",\"args\":[1]}\n"
            "{\"name\":\"Test.Echo.Reply\",\"args\":[\"a\\\"b\",2,0.5,true,null]}\n"
            "{\"name\":\"Test.Received\",\"args\":[\"Plain\"]}\n"
            "{\"name\":\"Zenno.Shutdown.Request\",\"args\":[]}\n");
}

TEST_F(ShellTest, AnswersDialogRequestsFromTheCommandLine) {
  std::string page = Page(
      "d.html",
      "<script>testapp.send('Zenno.Dialog.Open.Request', '');"
      "testapp.send('Zenno.Dialog.Save.Request', false, 'a.txt', '');"
      "testapp.send('Zenno.Dialog.Save.Request', false, 'b.txt', '');"
      "testapp.send('Custom.Request');"
      "setTimeout(function(){" + std::string(kShutdown) + "}, 50)</script>");
  std::string trace = dir_ / "trace.jsonl";
  ShellRun run = Shell({"--trace", trace, "--open-dialog", "/x/1.eml", "--open-dialog", "/x/2.eml",
                   "--cancel-dialogs", "--reply", "Custom.Request=Custom.Reply:[3]", page});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string t = readFile(trace);
  EXPECT_NE(t.find("{\"name\":\"Test.Received\",\"args\":[\"Zenno.Dialog.Open.Reply\",true,"
                   "\"/x/1.eml\",\"/x/2.eml\"]}"),
            std::string::npos)
      << t;
  // Both save requests get the cancelled answer (the last answer is reused).
  std::string save = "{\"name\":\"Test.Received\",\"args\":[\"Zenno.Dialog.Save.Reply\",false]}";
  size_t first = t.find(save);
  ASSERT_NE(first, std::string::npos) << t;
  EXPECT_NE(t.find(save, first + 1), std::string::npos) << t;
  EXPECT_NE(t.find("[\"Custom.Reply\",3]"), std::string::npos) << t;
}

TEST_F(ShellTest, ReportsARenderProcessThatDies) {
  std::string page = Page("c.html", "<p>crash</p>");
  ShellRun run = Shell({"--send", "Test.Crash", "--timeout", "20", page});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find("render process died of signal 11"), std::string::npos) << run.err;
  ShellRun garbage = Shell({"--send", "Test.Garbage", "--timeout", "20", page});
  EXPECT_EQ(garbage.status, 4);
  EXPECT_NE(garbage.err.find("broke the protocol"), std::string::npos) << garbage.err;
}

TEST_F(ShellTest, TimesOutWhileTheRenderProcessStopsReading) {
  // The page asks for many large replies and then keeps the render process
  // from reading them for longer than the test runs.
  std::string page = Page("s.html",
                          "<script>for (var i = 0; i < 300; ++i) testapp.send('Zenno.Ping');"
                          "var end = Date.now() + 15000; while (Date.now() < end) {}</script>");
  std::string reply = "Zenno.Ping=Test.Pong:[\"" + std::string(64 * 1024, 'p') + "\"]";
  // A deadline of its own, so that a hang ends the test too.
  std::string saved = shell_;
  shell_ = "timeout";
  ShellRun run = Shell({"-s", "KILL", "10", saved, "--helper", renderer_, "--timeout", "1",
                        "--reply", reply, page},
                       false);
  shell_ = saved;
  EXPECT_EQ(run.status, 3) << "zenno-shell did not time out (137: it hung sending to the "
                              "render process and was killed after 10 s)\n"
                           << run.err;
  EXPECT_NE(run.err.find("timed out"), std::string::npos) << run.err;
}

TEST_F(ShellTest, HelpAndCommandLineErrors) {
  ShellRun help = Shell({"--help"}, false);
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--helper", "--timeout", "--trace", "--send", "--reply",
                             "--open-dialog", "--save-dialog", "--cancel-dialogs", "--help"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--timeout", "soon"}, "--timeout needs"},
      {{"--send", "X:[1,"}, "bad arguments for X"},
      {{"--send", "X:{\"a\":1}"}, "bad arguments for X"},
      {{"--reply", "NoEquals"}, "--reply needs"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"a.html", "b.html"}, "only one URL"},
      {{"--trace"}, "--trace needs a value"},
  };
  for (const auto& c : cases) {
    ShellRun run = Shell(c.args, false);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  ShellRun no_helper = Shell({"--helper", dir_ / "no-such-helper", Page("x.html", "")}, false);
  EXPECT_EQ(no_helper.status, 1);
  EXPECT_NE(no_helper.err.find("cannot start the render process"), std::string::npos);
}

}  // namespace
