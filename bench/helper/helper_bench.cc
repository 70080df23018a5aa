// A call from a page into a method of a native object, beside its anchor
// measured in the same run:
//
// - `_zenno.checkVersion(0, "1.0")` through JSObjectImpl: dispatch by name,
//   the argument checks (an integer and a UTF-8 string) and the result;
// - the anchor: a bare CefV8Handler that reads the same two arguments without
//   checks and gives the same result, so only the framework's share differs.
//
// Goal: the framework call costs at most 1.3 times the bare handler call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_report.h"
#include "jsbridge/js_object_impl.h"
#include "objects/zenno_object.h"
#include "render_test_kit.h"

namespace {

constexpr int kCallsPerScript = 10000;

class BareHandler : public CefV8Handler {
 public:
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString&) override {
    int component = arguments[0]->GetIntValue();
    std::string version = arguments[1]->GetStringValue().ToString();
    retval = CefV8Value::CreateBool(component == 0 || version.empty());
    return true;
  }
  IMPLEMENT_REFCOUNTING(BareHandler);
};

// The median cost of one call over `rounds` runs of a script that makes
// kCallsPerScript calls, in nanoseconds; negative when the script fails.
double MedianCallNs(runtime::testkit::TestRenderer& renderer, CefRefPtr<CefFrame> frame,
                    const char* call, int rounds) {
  const std::string script = "var hits = 0; for (var i = 0; i < " +
                             std::to_string(kCallsPerScript) + "; ++i) if (" + call + ") ++hits;";
  std::vector<double> samples;
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    if (!renderer.Run(frame, script)) return -1;
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    samples.push_back(took.count() / kCallsPerScript);
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace

int main() {
  // No application object: the page gets `_zenno` here, without the process
  // log and the redirection of standard output that a browser brings.
  runtime::testkit::TestRenderer renderer;
  if (!renderer.ok()) return 1;
  CefRefPtr<CefFrame> frame = renderer.CreateBrowser()->GetMainFrame();
  CefRefPtr<CefV8Context> context = frame->GetV8Context();
  context->Enter();
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  global->SetValue("_zenno", JSObjectImpl<ZennoObject>::CreateObject(), V8_PROPERTY_ATTRIBUTE_NONE);
  CefRefPtr<CefV8Value> bare = CefV8Value::CreateObject(nullptr);
  bare->SetValue("checkVersion", CefV8Value::CreateFunction("checkVersion", new BareHandler),
                 V8_PROPERTY_ATTRIBUTE_NONE);
  global->SetValue("bare", bare, V8_PROPERTY_ATTRIBUTE_NONE);
  context->Exit();
  global = nullptr;
  bare = nullptr;

  // Warm up both paths, then measure them alternately so that both see the
  // same machine state.
  MedianCallNs(renderer, frame, "bare.checkVersion(0, '1.0')", 3);
  MedianCallNs(renderer, frame, "_zenno.checkVersion(0, '1.0')", 3);
  std::vector<double> bare_runs, framework_runs;
  for (int i = 0; i < 5; ++i) {
    bare_runs.push_back(MedianCallNs(renderer, frame, "bare.checkVersion(0, '1.0')", 9));
    framework_runs.push_back(MedianCallNs(renderer, frame, "_zenno.checkVersion(0, '1.0')", 9));
  }
  frame = nullptr;
  context = nullptr;
  std::sort(bare_runs.begin(), bare_runs.end());
  std::sort(framework_runs.begin(), framework_runs.end());
  const double bare_ns = bare_runs[2], framework_ns = framework_runs[2];
  if (bare_ns <= 0 || framework_ns <= 0) return 1;
  const double ratio = framework_ns / bare_ns;
  std::printf(
      "_zenno.checkVersion through JSObjectImpl: %.0f ns; bare handler: %.0f ns;"
      " ratio %.2f (goal <= 1.30: %s)\n",
      framework_ns, bare_ns, ratio, ratio <= 1.3 ? "met" : "NOT met");
  bench_report("helper_bench", "_zenno.checkVersion through JSObjectImpl", framework_ns, "ns",
               "bare handler", bare_ns, "ns", ratio, "ratio <= 1.30", ratio <= 1.3);
  return 0;
}
