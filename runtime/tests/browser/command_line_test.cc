#include <gtest/gtest.h>

#include "runtime/cef_command_line.h"

namespace {

CefRefPtr<CefCommandLine> Parse(std::vector<const char*> argv) {
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  cl->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  return cl;
}

TEST(CommandLineTest, SwitchesAndArguments) {
  CefRefPtr<CefCommandLine> cl =
      Parse({"/usr/lib/zenno/Zenno Helper", "--type=renderer", "--IPC-FD=7", "-single",
             "--cache-path=/tmp/a=b", "page.html", "--", "--not-a-switch", "-x"});
  EXPECT_EQ(cl->GetProgram().ToString(), "/usr/lib/zenno/Zenno Helper");
  struct {
    const char* name;
    bool present;
    const char* value;
  } cases[] = {
      {"type", true, "renderer"},
      {"ipc-fd", true, "7"},  // names are case-insensitive
      {"IPC-fd", true, "7"},
      {"single", true, ""},
      {"cache-path", true, "/tmp/a=b"},  // only the first '=' splits
      {"remote-debugging-port", false, ""},
      {"not-a-switch", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cl->HasSwitch(c.name), c.present);
    EXPECT_EQ(cl->GetSwitchValue(c.name).ToString(), c.value);
  }
  CefCommandLine::ArgumentList args;
  cl->GetArguments(args);
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0].ToString(), "page.html");
  EXPECT_EQ(args[1].ToString(), "--not-a-switch");
  EXPECT_EQ(args[2].ToString(), "-x");
}

TEST(CommandLineTest, EmptyAndReinitialised) {
  CefRefPtr<CefCommandLine> cl = Parse({"prog"});
  EXPECT_FALSE(cl->HasSwitches());
  EXPECT_FALSE(cl->HasArguments());
  EXPECT_EQ(cl->GetSwitchValue("type").ToString(), "");
  cl = Parse({"prog", "--a"});
  cl->InitFromArgv(1, std::vector<const char*>{"other"}.data());
  EXPECT_FALSE(cl->HasSwitch("a"));  // InitFromArgv replaces everything
  EXPECT_EQ(cl->GetProgram().ToString(), "other");
}

TEST(CommandLineTest, BuildsAndRoundTripsThroughText) {
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  cl->SetProgram("/bin/helper");
  cl->AppendSwitchWithValue("type", "renderer");
  cl->AppendSwitch("no-sandbox");
  cl->AppendArgument("a b");
  cl->PrependWrapper("valgrind -q");
  std::vector<CefString> argv;
  cl->GetArgv(argv);
  std::vector<std::string> words;
  for (const CefString& w : argv) words.push_back(w.ToString());
  EXPECT_EQ(words, (std::vector<std::string>{"valgrind", "-q", "/bin/helper", "--type=renderer",
                                             "--no-sandbox", "--", "a b"}));
  CefRefPtr<CefCommandLine> again = CefCommandLine::CreateCommandLine();
  again->InitFromString(cl->GetCommandLineString());
  EXPECT_EQ(again->GetProgram().ToString(), "valgrind");
  EXPECT_EQ(again->GetSwitchValue("type").ToString(), "renderer");
  CefCommandLine::ArgumentList args;
  again->GetArguments(args);
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.back().ToString(), "a b");

  CefRefPtr<CefCommandLine> copy = cl->Copy();
  cl->AppendSwitch("later");
  EXPECT_FALSE(copy->HasSwitch("later"));
  EXPECT_TRUE(copy->HasSwitch("no-sandbox"));
}

TEST(CommandLineTest, GlobalCommandLineIsReadOnly) {
  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  ASSERT_TRUE(global);
  EXPECT_TRUE(global->IsReadOnly());
  global->AppendSwitch("sneaky");
  EXPECT_FALSE(global->HasSwitch("sneaky"));
  EXPECT_EQ(global.get(), CefCommandLine::GetGlobalCommandLine().get());
}

}  // namespace
