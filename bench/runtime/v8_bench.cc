// The JavaScript binding's two hot paths, each beside an anchor measured in
// the same run:
//
// - one call from script into a native handler that takes a string and returns
//   an int, against a call of a plain script function doing the same
//   (goal: the native call costs at most 300 ns);
// - UTF-8 text made into a JavaScript string (CefString, then CreateString),
//   against the UTF-8 to UTF-16 conversion alone (goal: at least half its
//   throughput, i.e. the engine's copy costs no more than the conversion).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench_report.h"
#include "render_test_kit.h"

namespace {

constexpr int kCallsPerScript = 10000;

class LengthHandler : public CefV8Handler {
 public:
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString&) override {
    retval = CefV8Value::CreateInt(static_cast<int32>(arguments[0]->GetStringValue().length()));
    return true;
  }
  IMPLEMENT_REFCOUNTING(LengthHandler);
};

runtime::testkit::TestRenderer* g_renderer = nullptr;
CefRefPtr<CefFrame> g_frame;

// The strings are made before the loop, so that the loop measures calls.
std::string LoopScript(const char* function) {
  return "var texts = []; for (var k = 0; k < 8; ++k) texts.push('message ' + k);"
         "var total = 0; for (var i = 0; i < " +
         std::to_string(kCallsPerScript) + "; ++i) total += " + function + "(texts[i & 7]);";
}

void RunCalls(benchmark::State& state, const std::string& script) {
  for (auto _ : state) {
    if (!g_renderer->Run(g_frame, script)) state.SkipWithError("script failed");
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerScript);
}

void BM_NativeCall(benchmark::State& state) { RunCalls(state, LoopScript("nativeLength")); }
void BM_ScriptCall(benchmark::State& state) { RunCalls(state, LoopScript("scriptLength")); }

// About 1 KiB of mixed text: ASCII, Latin-1, other BMP and non-BMP characters.
std::string MixedText() {
  std::string unit = "Subject: Re: Caf\xC3\xA9 \xE2\x82\xAC 42 \xF0\x9F\x98\x80 ";
  std::string text;
  while (text.size() < 1024) text += unit;
  return text;
}

void BM_CreateString(benchmark::State& state) {
  const std::string text = MixedText();
  CefRefPtr<CefV8Context> context = g_frame->GetV8Context();
  context->Enter();
  for (auto _ : state) {
    CefRefPtr<CefV8Value> value = CefV8Value::CreateString(CefString(text));
    benchmark::DoNotOptimize(value.get());
  }
  context->Exit();
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_ConvertOnly(benchmark::State& state) {
  const std::string text = MixedText();
  for (auto _ : state) {
    CefString converted(text);
    benchmark::DoNotOptimize(converted.c_str());
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

void settings(benchmark::internal::Benchmark* b) { b->Repetitions(5)->ReportAggregatesOnly(true); }
BENCHMARK(BM_ScriptCall)->Apply(settings);
BENCHMARK(BM_NativeCall)->Apply(settings);
BENCHMARK(BM_ConvertOnly)->Apply(settings);
BENCHMARK(BM_CreateString)->Apply(settings);

// Keeps the median rate of each benchmark for the summary.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      for (const char* counter : {"items_per_second", "bytes_per_second"}) {
        auto rate = run.counters.find(counter);
        if (rate != run.counters.end()) rates[run.run_name.function_name] = rate->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  runtime::testkit::TestRenderer renderer;
  if (!renderer.ok()) return 1;
  g_renderer = &renderer;
  g_frame = renderer.CreateBrowser()->GetMainFrame();
  CefRefPtr<CefV8Context> context = g_frame->GetV8Context();
  context->Enter();
  context->GetGlobal()->SetValue("nativeLength",
                                 CefV8Value::CreateFunction("nativeLength", new LengthHandler),
                                 V8_PROPERTY_ATTRIBUTE_NONE);
  context->Exit();
  if (!renderer.Run(g_frame, "function scriptLength(s) { return s.length; }")) return 1;

  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  g_frame = nullptr;
  context = nullptr;

  auto& r = reporter.rates;
  if (r.count("BM_NativeCall") && r.count("BM_ScriptCall")) {
    const double native_ns = 1e9 / r["BM_NativeCall"], script_ns = 1e9 / r["BM_ScriptCall"];
    std::printf(
        "native handler call: %.0f ns; plain script function call: %.1f ns; ratio %.1f"
        " (goal native <= 300 ns: %s)\n",
        native_ns, script_ns, native_ns / script_ns, native_ns <= 300 ? "met" : "NOT met");
    bench_report("runtime_v8_bench", "native handler call", native_ns, "ns",
                 "plain script function call", script_ns, "ns", native_ns / script_ns,
                 "native <= 300 ns", native_ns <= 300);
  }
  if (r.count("BM_CreateString") && r.count("BM_ConvertOnly")) {
    const double ratio = r["BM_CreateString"] / r["BM_ConvertOnly"];
    std::printf(
        "UTF-8 to JavaScript string: %.0f MB/s; UTF-8 to UTF-16 alone: %.0f MB/s;"
        " ratio %.2f (goal >= 0.50: %s)\n",
        r["BM_CreateString"] / 1e6, r["BM_ConvertOnly"] / 1e6, ratio,
        ratio >= 0.5 ? "met" : "NOT met");
    bench_report("runtime_v8_bench", "UTF-8 to JavaScript string", r["BM_CreateString"] / 1e6,
                 "MB/s", "UTF-8 to UTF-16 alone", r["BM_ConvertOnly"] / 1e6, "MB/s", ratio,
                 "ratio >= 0.50", ratio >= 0.5);
  }
  return 0;
}
