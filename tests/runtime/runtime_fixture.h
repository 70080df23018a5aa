// A browser process for tests: the runtime's threads, a render process of
// the test renderer, and a record of everything it reports.
#ifndef ZENNO_TESTS_RUNTIME_RUNTIME_FIXTURE_H_
#define ZENNO_TESTS_RUNTIME_RUNTIME_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cef_browser_host.h"
#include "cef_command_line.h"
#include "cef_scheme.h"
#include "cef_values.h"
#include "testsupport/scratch.h"

namespace runtime_test {

// One thing the render process reported, in arrival order.
struct Event {
  std::string kind;  // "message", "console", "error", "load", "load-error", "gone"
  std::string name;  // message name; console text; URL for loads
  std::vector<std::string> args;  // message arguments as text ("s:..", "i:3", "d:..", "b:1", "null")
  bool is_main = false;
  int code = 0;  // error code, termination status
  int detail = 0;  // exit code / signal, console line
};

class Recorder : public CefRenderProcessHostClient {
 public:
  void OnRenderProcessReady(CefRefPtr<CefRenderProcessHost>) override { ready = true; }
  bool OnProcessMessageReceived(CefRefPtr<CefRenderProcessHost>, int,
                                CefRefPtr<CefProcessMessage> message) override;
  void OnConsoleMessage(CefRefPtr<CefRenderProcessHost>, int, bool is_error,
                        const CefString& message, const CefString& source, int line) override;
  void OnLoadEnd(CefRefPtr<CefRenderProcessHost>, int, int64, bool is_main,
                 const CefString& url) override;
  void OnLoadError(CefRefPtr<CefRenderProcessHost>, int, int64, bool is_main,
                   const CefString& url, cef_errorcode_t error) override;
  void OnRenderProcessTerminated(CefRefPtr<CefRenderProcessHost>, cef_termination_status_t status,
                                 int exit_code) override;

  bool ready = false;
  std::vector<Event> events;
  IMPLEMENT_REFCOUNTING(Recorder);
};

// Programs the tests run: from the environment (ZENNO_TEST_RENDERER,
// ZENNO_SHELL) or else beside this test binary in the build tree.
std::string TestRendererPath();
std::string ShellPath();

// Text of a list value for comparisons.
std::vector<std::string> ArgsText(CefRefPtr<CefListValue> list);

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Switches for the render process's command line, before it starts.
  virtual void AddSwitches(CefRefPtr<CefCommandLine> command_line) { (void)command_line; }

  // Runs the browser process's UI loop until `done` or a timeout.
  bool RunUntil(const std::function<bool()>& done, int timeout_ms = 10000);
  // Runs until the main frame finished loading (or failed): returns whether it loaded.
  bool LoadAndWait(const std::string& url);
  // Runs until an event of `kind` (and `name`, if given) arrives after event number `from`.
  bool WaitFor(const std::string& kind, const std::string& name = std::string(), size_t from = 0);

  // The events of one kind, and the console lines.
  std::vector<Event> Messages(const std::string& name) const;
  std::vector<std::string> ConsoleLines() const;
  size_t Count(const std::string& kind) const;

  void Send(const std::string& name, const std::vector<std::string>& string_args = {});

  scratch::TempDir temp_dir_;
  std::string WriteFile(const std::string& name, const std::string& text);
  std::string FileURL(const std::string& name) const { return "file://" + (temp_dir_ / name); }

  CefRefPtr<Recorder> recorder_;
  CefRefPtr<CefRenderProcessHost> host_;
  int browser_ = 0;
};

}  // namespace runtime_test

#endif  // ZENNO_TESTS_RUNTIME_RUNTIME_FIXTURE_H_
