// A call from a page into a method of a native object, beside its anchor
// measured in the same run:
//
// - `_zenno.checkVersion(0, "1.0")` through JSObjectImpl: dispatch by name,
//   the argument checks (an integer and a UTF-8 string) and the result;
// - the anchor: a bare CefV8Handler that reads the same two arguments without
//   checks and gives the same result, so only the framework's share differs.
//
// Goal: the framework call costs at most 1.3 times the bare handler call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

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

cef_testkit::TestRenderer* g_renderer = nullptr;
CefRefPtr<CefFrame> g_frame;

std::string LoopScript(const char* call) {
  return "var hits = 0; for (var i = 0; i < " + std::to_string(kCallsPerScript) +
         "; ++i) if (" + call + ") ++hits;";
}

void RunCalls(benchmark::State& state, const std::string& script) {
  for (auto _ : state) {
    if (!g_renderer->Run(g_frame, script)) state.SkipWithError("script failed");
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerScript);
}

void BM_FrameworkCall(benchmark::State& state) {
  RunCalls(state, LoopScript("_zenno.checkVersion(0, '1.0')"));
}
void BM_BareHandlerCall(benchmark::State& state) {
  RunCalls(state, LoopScript("bare.checkVersion(0, '1.0')"));
}

void settings(benchmark::internal::Benchmark* b) { b->Repetitions(5)->ReportAggregatesOnly(true); }
BENCHMARK(BM_BareHandlerCall)->Apply(settings);
BENCHMARK(BM_FrameworkCall)->Apply(settings);

// Keeps the median rate of each benchmark for the summary.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end()) rates[run.run_name.function_name] = rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  // No application object: the page gets `_zenno` here, without the process
  // log and the redirection of standard output that a browser brings.
  cef_testkit::TestRenderer renderer;
  if (!renderer.ok()) return 1;
  g_renderer = &renderer;
  g_frame = renderer.CreateBrowser()->GetMainFrame();
  CefRefPtr<CefV8Context> context = g_frame->GetV8Context();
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

  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  g_frame = nullptr;
  context = nullptr;

  auto& r = reporter.rates;
  if (r.count("BM_FrameworkCall") && r.count("BM_BareHandlerCall")) {
    const double framework_ns = 1e9 / r["BM_FrameworkCall"];
    const double bare_ns = 1e9 / r["BM_BareHandlerCall"];
    const double ratio = framework_ns / bare_ns;
    std::printf("_zenno.checkVersion through JSObjectImpl: %.0f ns; bare handler: %.0f ns;"
                " ratio %.2f (goal <= 1.30: %s)\n",
                framework_ns, bare_ns, ratio, ratio <= 1.3 ? "met" : "NOT met");
  }
  return 0;
}
