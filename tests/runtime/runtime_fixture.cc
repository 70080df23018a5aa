#include "runtime_fixture.h"

#include <unistd.h>

#include <cstdlib>

#include "common/named_threads.h"
#include "loop_helpers.h"

namespace runtime_test {

namespace {

// The runtime's threads exist once per process, for every test.
class RuntimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    CefMainArgs args;
    ASSERT_TRUE(CefInitialize(args, CefSettings(), nullptr, nullptr));
  }
  void TearDown() override { CefShutdown(); }
};

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment());

std::string TestBinDirectory() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  return exe.substr(0, exe.rfind('/'));
}

std::string FromEnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

std::string TestRendererPath() {
  return FromEnvOr("ZENNO_TEST_RENDERER", TestBinDirectory() + "/runtime_test_renderer");
}

std::string ShellPath() { return FromEnvOr("ZENNO_SHELL", TestBinDirectory() + "/../../bin/zenno-shell"); }

std::vector<std::string> ArgsText(CefRefPtr<CefListValue> list) {
  std::vector<std::string> out;
  for (int k = 0; k < static_cast<int>(list->GetSize()); ++k) {
    switch (list->GetType(k)) {
      case VTYPE_BOOL: out.push_back(std::string("b:") + (list->GetBool(k) ? "1" : "0")); break;
      case VTYPE_INT: out.push_back("i:" + std::to_string(list->GetInt(k))); break;
      case VTYPE_DOUBLE: out.push_back("d:" + std::to_string(list->GetDouble(k))); break;
      case VTYPE_STRING: out.push_back("s:" + list->GetString(k).ToString()); break;
      default: out.push_back("null"); break;
    }
  }
  return out;
}

bool Recorder::OnProcessMessageReceived(CefRefPtr<CefRenderProcessHost>, int,
                                        CefRefPtr<CefProcessMessage> message) {
  Event e;
  e.kind = "message";
  e.name = message->GetName().ToString();
  e.args = ArgsText(message->GetArgumentList());
  events.push_back(e);
  return true;
}

void Recorder::OnConsoleMessage(CefRefPtr<CefRenderProcessHost>, int, bool is_error,
                                const CefString& message, const CefString& source, int line) {
  Event e;
  e.kind = is_error ? "error" : "console";
  e.name = message.ToString();
  e.args = {source.ToString()};
  e.detail = line;
  events.push_back(e);
}

void Recorder::OnLoadEnd(CefRefPtr<CefRenderProcessHost>, int, int64, bool is_main,
                         const CefString& url) {
  Event e;
  e.kind = "load";
  e.name = url.ToString();
  e.is_main = is_main;
  events.push_back(e);
}

void Recorder::OnLoadError(CefRefPtr<CefRenderProcessHost>, int, int64, bool is_main,
                           const CefString& url, cef_errorcode_t error) {
  Event e;
  e.kind = "load-error";
  e.name = url.ToString();
  e.is_main = is_main;
  e.code = error;
  events.push_back(e);
}

void Recorder::OnRenderProcessTerminated(CefRefPtr<CefRenderProcessHost>,
                                         cef_termination_status_t status, int exit_code) {
  Event e;
  e.kind = "gone";
  e.code = status;
  e.detail = exit_code;
  events.push_back(e);
}

void RuntimeTest::SetUp() {
  ASSERT_FALSE(temp_dir_.path().empty());
  std::string renderer = TestRendererPath();
  recorder_ = new Recorder();
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->SetProgram(renderer);
  AddSwitches(command_line);
  host_ = CefRenderProcessHost::Launch(command_line, recorder_.get());
  ASSERT_TRUE(host_);
  ASSERT_TRUE(RunUntil([this] { return recorder_->ready; }));
  browser_ = host_->CreateBrowser();
  ASSERT_NE(browser_, 0);
}

void RuntimeTest::TearDown() {
  if (host_) {
    host_->Close();
    host_ = nullptr;
  }
  // Tasks of this test (late frames) must not reach the next one.
  RunUntil([] { return false; }, 20);
  CefClearSchemeHandlerFactories();
}

bool RuntimeTest::RunUntil(const std::function<bool()>& done, int timeout_ms) {
  return testing_loop::RunUntil(cefimpl::GetMessageLoop(TID_UI).get(), done, timeout_ms);
}

bool RuntimeTest::LoadAndWait(const std::string& url) {
  size_t from = recorder_->events.size();
  EXPECT_TRUE(host_->LoadURL(browser_, url));
  bool finished = RunUntil([&] {
    for (size_t k = from; k < recorder_->events.size(); ++k) {
      const Event& e = recorder_->events[k];
      if ((e.kind == "load" || e.kind == "load-error") && e.is_main) return true;
      if (e.kind == "gone") return true;
    }
    return false;
  });
  if (!finished) return false;
  for (size_t k = from; k < recorder_->events.size(); ++k)
    if (recorder_->events[k].kind == "load" && recorder_->events[k].is_main) return true;
  return false;
}

bool RuntimeTest::WaitFor(const std::string& kind, const std::string& name, size_t from) {
  return RunUntil([&] {
    for (size_t k = from; k < recorder_->events.size(); ++k) {
      const Event& e = recorder_->events[k];
      if (e.kind == kind && (name.empty() || e.name == name)) return true;
    }
    return false;
  });
}

std::vector<Event> RuntimeTest::Messages(const std::string& name) const {
  std::vector<Event> out;
  for (const Event& e : recorder_->events)
    if (e.kind == "message" && e.name == name) out.push_back(e);
  return out;
}

std::vector<std::string> RuntimeTest::ConsoleLines() const {
  std::vector<std::string> out;
  for (const Event& e : recorder_->events)
    if (e.kind == "console") out.push_back(e.name);
  return out;
}

size_t RuntimeTest::Count(const std::string& kind) const {
  size_t n = 0;
  for (const Event& e : recorder_->events) n += e.kind == kind;
  return n;
}

void RuntimeTest::Send(const std::string& name, const std::vector<std::string>& string_args) {
  CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create(name);
  for (size_t k = 0; k < string_args.size(); ++k)
    m->GetArgumentList()->SetString(static_cast<int>(k), string_args[k]);
  ASSERT_TRUE(host_->SendProcessMessage(browser_, m));
}

std::string RuntimeTest::WriteFile(const std::string& name, const std::string& text) {
  std::string path = temp_dir_ / name;
  scratch::writeFile(path, text);
  return path;
}

}  // namespace runtime_test
