// Reading a 256 MiB file through ZennoSchemeHandler (ProcessRequest, the
// headers, then ReadResponse with 64 KiB buffers, on TID_IO as the runtime
// drives it), beside its anchor measured in the same run: a plain fopen and
// fread loop over the same file with the same buffer.
//
// Goal: the handler reads at least 0.8 times as fast as the plain loop.
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_report.h"
#include "orvellib/orvel_paths.h"
#include "runtime/cef_browser_host.h"
#include "runtime/cef_callback.h"
#include "runtime/cef_request.h"
#include "runtime/cef_response.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"
#include "scheme/zenno_scheme_handler.h"

namespace {

constexpr long long kFileSize = 256LL << 20;
constexpr int kBuffer = 64 << 10;
constexpr int kRounds = 5;

class NoCallback : public CefCallback {
 public:
  void Continue() override {}
  void Cancel() override {}
  IMPLEMENT_REFCOUNTING(NoCallback);
};

using Clock = std::chrono::steady_clock;

// Bytes read, or -1 on failure.
long long ReadPlain(const std::string& path, std::vector<char>& buffer) {
  FILE* fp = fopen(path.c_str(), "rb");
  if (!fp) return -1;
  long long total = 0;
  size_t count;
  while ((count = fread(buffer.data(), 1, buffer.size(), fp)) > 0) total += count;
  fclose(fp);
  return total;
}

long long ReadThroughHandler(const std::string& url, std::vector<char>& buffer) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(url);
  CefRefPtr<ZennoSchemeHandler> handler = new ZennoSchemeHandler();
  if (!handler->ProcessRequest(request, new NoCallback())) return -1;
  CefRefPtr<CefResponse> response = CefResponse::Create();
  int64 length = 0;
  CefString redirect;
  handler->GetResponseHeaders(response, length, redirect);
  long long total = 0;
  int bytes_read = 0;
  while (handler->ReadResponse(buffer.data(), kBuffer, bytes_read, nullptr)) total += bytes_read;
  return total == length ? total : -1;
}

// The best of kRounds, in MiB/s; alternating the two keeps the page cache and
// the machine's load the same for both.
struct Figures {
  double handler = 0;
  double plain = 0;
  bool ok = true;
};

Figures Measure(const std::string& path, const std::string& url) {
  std::vector<char> buffer(kBuffer);
  Figures figures;
  ReadPlain(path, buffer);  // into the page cache
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    figures.ok &= ReadPlain(path, buffer) == kFileSize;
    std::chrono::duration<double> plain = Clock::now() - start;
    start = Clock::now();
    figures.ok &= ReadThroughHandler(url, buffer) == kFileSize;
    std::chrono::duration<double> handler = Clock::now() - start;
    figures.plain = std::max(figures.plain, 256.0 / plain.count());
    figures.handler = std::max(figures.handler, 256.0 / handler.count());
  }
  return figures;
}

bool WriteFile(const std::string& path) {
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return false;
  std::vector<char> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
  bool ok = true;
  for (long long written = 0; written < kFileSize && ok; written += block.size())
    ok = fwrite(block.data(), 1, block.size(), fp) == block.size();
  return fclose(fp) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  // The plug-in directory of a scratch home of its own.
  char scratch[] = "/tmp/scheme-bench-XXXXXX";
  if (!mkdtemp(scratch)) return 1;
  setenv("XDG_DATA_HOME", scratch, 1);
  const std::string plugin = orvellib::orvel_paths::getPluginDirectory();
  // The scheme serves the client's folder, and nothing above it.
  const std::string client = plugin + "/client";
  const std::string path = client + "/bench.bin";
  if (plugin.empty() || (mkdir(client.c_str(), 0700) != 0 && errno != EEXIST) || !WriteFile(path)) {
    std::fprintf(stderr, "scheme_bench: cannot write %s\n", path.c_str());
    return 1;
  }

  CefMainArgs args(argc, argv);
  if (!CefInitialize(args, CefSettings(), nullptr, nullptr)) return 1;
  Figures figures;
  CefPostTask(TID_IO, NewCefRunnableFunction([&figures, path] {
                figures = Measure(path, "zenno:///file/client/bench.bin");
                CefQuitMessageLoop();
              }));
  CefRunMessageLoop();
  CefShutdown();

  unlink(path.c_str());
  for (const std::string& dir :
       {client, plugin, std::string(scratch) + "/Orvel", std::string(scratch)})
    rmdir(dir.c_str());
  if (!figures.ok) {
    std::fprintf(stderr, "scheme_bench: a read came out short\n");
    return 1;
  }
  const double ratio = figures.handler / figures.plain;
  std::printf(
      "zenno: read of 256 MiB in 64 KiB buffers through ZennoSchemeHandler: %.0f MiB/s;"
      " plain fread loop: %.0f MiB/s; ratio %.2f (goal >= 0.80: %s)\n",
      figures.handler, figures.plain, ratio, ratio >= 0.8 ? "met" : "NOT met");
  bench_report("scheme_bench", "zenno: read of 256 MiB through ZennoSchemeHandler", figures.handler,
               "MiB/s", "plain fread loop", figures.plain, "MiB/s", ratio, "ratio >= 0.80",
               ratio >= 0.8);
  return 0;
}
