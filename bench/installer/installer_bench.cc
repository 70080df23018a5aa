// The install engine on the reference Core package, beside the command-line
// tools measured in the same run:
//
// - unpack: `unzipCore` through to its reply (version check, signature
//   check, the sliced unpack, "core.ini"), against `unzip -q -o` of the same
//   package into an empty directory; throughput in uncompressed bytes;
// - download: the engine's request client writing the package to disk from
//   a local HTTP server, against `curl -s -o` from the same server.
//
// Goal for both: at least 0.8 times the tool's throughput (medians of rounds).
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_report.h"
#include "installer/core_installer.h"
#include "installer/install_core.h"
#include "installer_request_client.h"
#include "orvellib/orvel_paths.h"
#include "runtime/cef_browser_host.h"
#include "runtime/cef_request.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_stream.h"
#include "runtime/cef_task.h"
#include "runtime/cef_zip_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
// Odd, so that median() lands on a real middle sample: with 7 rounds it takes index 3, the fourth
// smallest.
constexpr int kRounds = 7;

double seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes the samples by value, so sorting leaves the caller's vector in round order. The vector
// must not be empty.
double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Blocks until the shell command ends and gives its exit code, or -1 when a signal ended it or it
// could not be started.
int run(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string; main relies on this both to detect a missing
// signature and to wait for the port file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sum of the entries' uncompressed sizes.
double uncompressedBytes(const std::string& package) {
  CefRefPtr<CefZipReader> reader = CefZipReader::Create(CefStreamReader::CreateForFile(package));
  double total = 0;
  if (!reader || !reader->MoveToFirstFile()) return 0;
  // MoveToFirstFile has already selected an entry, so its size is added before moving on.
  do total += static_cast<double>(reader->GetFileSize());
  while (reader->MoveToNextFile());
  return total;
}

// Ends the UI loop when an install replies.
class QuitOnReply : public installer::InstallClientHandler {
 public:
  void SendToMainBrowser(CefRefPtr<CefProcessMessage> reply) override {
    bool ok = reply->GetArgumentList()->GetBool(0);
    // CefQuitMessageLoop has to run on the UI thread. Setting the result in the same task means it
    // is in place once CefRunMessageLoop returns, and a reply that comes before the loop starts
    // simply waits in the queue.
    CefPostTask(TID_UI, NewCefRunnableFunction([ok] {
                  lastResult() = ok;
                  CefQuitMessageLoop();
                }));
  }
  static bool& lastResult() {
    static bool result = false;
    return result;
  }
  IMPLEMENT_REFCOUNTING(QuitOnReply);
};

// The engine's client; notes when the package is on disk.
class TimedClient : public installer::InstallerRequestClient {
 public:
  explicit TimedClient(CefRefPtr<installer::CoreInstaller> installer)
      : InstallerRequestClient(installer) {}
  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
    // UR_SUCCESS only says that the exchange completed, which an error page also does, so the HTTP
    // status must be 200 as well.
    ok_ = request->GetRequestStatus() == UR_SUCCESS && request->GetResponse()->GetStatus() == 200;
    InstallerRequestClient::OnRequestComplete(request);
    // Stamped after the base class has handled completion, so its work in that call counts towards
    // the download time.
    done() = Clock::now();
    succeeded() = ok_;
  }
  // Static because the client is created inside a posted task, where engineDownloadSeconds has no
  // handle on it; each download overwrites the previous values.
  static Clock::time_point& done() {
    static Clock::time_point t;
    return t;
  }
  static bool& succeeded() {
    static bool ok = false;
    return ok;
  }

 private:
  bool ok_ = false;
};

double engineUnpackSeconds(const std::string& package, const std::string& signature,
                           const std::string& plugin) {
  // Done before the clock starts. The glob stands outside the quotes so that the shell expands it,
  // and removing earlier Core-* entries makes each round unpack afresh.
  run("rm -rf '" + plugin + "'/Core-* && cp '" + package + "' '" + plugin + "/corepkg-osx.zip'");
  CefRefPtr<installer::CoreInstaller> core = new installer::CoreInstaller("", "");
  core->setSignature(signature);
  // The time runs from posting the task to the loop's end, so it includes the hops to the FILE
  // thread and back.
  Clock::time_point start = Clock::now();
  CefPostTask(TID_FILE, NewCefRunnableMethod(core, &installer::CoreInstaller::unzipCore));
  CefRunMessageLoop();
  double took = seconds(start);
  return QuitOnReply::lastResult() ? took : -1;
}

double unzipSeconds(const std::string& package, const std::string& dir) {
  run("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  Clock::time_point start = Clock::now();
  // The tool's time includes starting a shell and the process, as it does for curl.
  if (run("unzip -q -o '" + package + "' -d '" + dir + "'") != 0) return -1;
  return seconds(start);
}

double engineDownloadSeconds(const std::string& url, const std::string& plugin) {
  CefRefPtr<installer::CoreInstaller> core = new installer::CoreInstaller("", "");
  Clock::time_point start = Clock::now();
  // Captures by value, since the task runs on the FILE thread.
  CefPostTask(TID_FILE, NewCefRunnableFunction([core, url, plugin] {
                CefRefPtr<TimedClient> client = new TimedClient(core);
                if (!client->CreateDestination(plugin + "/corepkg-osx.zip")) return;
                CefRefPtr<CefRequest> request = CefRequest::Create();
                request->SetURL(url);
                // Without this flag a later round could be answered from the cache instead of the
                // server.
                request->SetFlags(UR_FLAG_SKIP_CACHE);
                CefURLRequest::Create(request, client.get());
              }));
  // The client goes on into the rest of the install, which replies at its end.
  CefRunMessageLoop();
  // Uses the client's own time stamp, not the loop's end, which comes only after the rest of the
  // install.
  return TimedClient::succeeded()
             ? std::chrono::duration<double>(TimedClient::done() - start).count()
             : -1;
}

double curlSeconds(const std::string& url, const std::string& out) {
  Clock::time_point start = Clock::now();
  if (run("curl -s -o '" + out + "' '" + url + "'") != 0) return -1;
  return seconds(start);
}

void report(const char* what, const char* anchor, double bytes, double engine, double tool) {
  // Both speeds share the same byte count, so the ratio is tool time over engine time: 50 MB in
  // 0.5 s against 0.4 s gives 100 and 125 MB/s, ratio 0.80, which just meets the goal.
  double mbEngine = bytes / engine / 1e6, mbTool = bytes / tool / 1e6;
  std::printf("%s: engine %.1f MB/s, %s %.1f MB/s, ratio %.2f (goal >= 0.80)\n", what, mbEngine,
              anchor, mbTool, mbEngine / mbTool);
  bench_report("installer_bench", what, mbEngine, "MB/s", anchor, mbTool, "MB/s", mbEngine / mbTool,
               "ratio >= 0.80", mbEngine / mbTool >= 0.8);
}

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/zenno-installer-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string root = tmpl;
  // Set before the plug-in directory is looked up and CEF starts; commands started through run()
  // inherit both variables.
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  std::string plugin = orvellib::orvel_paths::getPluginDirectory();
  const std::string package = ZENNO_CORE_PACKAGE;
  const std::string signature = readFile(package + ".minisig");
  double bytes = uncompressedBytes(package);
  // An empty plug-in path must stop here: the rm in engineUnpackSeconds would otherwise expand to
  // /Core-*.
  if (plugin.empty() || signature.empty() || bytes <= 0) {
    std::fprintf(stderr, "installer_bench: no plug-in directory, package or signature\n");
    return 1;
  }

  // The server runs in its own process group, so it can be ended with it.
  run("mkdir -p '" + root + "/served' && cp '" + package + "' '" + root + "/served/'");
  std::string portFile = root + "/port";
  // The trailing & lets run() return while the server lives on. Its standard output goes to the
  // port file, and the saved process id also names its group.
  run("setsid " ZENNO_SYSTEM_PYTHON " " ZENNO_PACKAGE_SERVER " '" + root + "/served' > '" +
      portFile + "' & echo $! > '" + root + "/server.pid'");
  std::string port;
  // Polls every 50 ms, for about 5 seconds at most. If the port stays empty, the rounds are
  // skipped but the cleanup below still runs.
  for (int i = 0; i < 100 && port.empty(); ++i) {
    usleep(50000);
    port = readFile(portFile);
  }
  while (!port.empty() && (port.back() == '\n')) port.pop_back();
  std::string url = "http://127.0.0.1:" + port + "/corepkg-osx.zip";

  CefMainArgs args(argc, argv);
  CefInitialize(args, CefSettings(), nullptr, nullptr);
  // Must be in place before the first round, because its reply is what ends each
  // CefRunMessageLoop.
  installer::setInstallClientHandler(new QuitOnReply);

  std::vector<double> engine, tool, download, curl;
  bool ok = !port.empty();
  for (int round = 0; ok && round < kRounds; ++round) {
    // The four measurements take turns within a round, so a change in machine load touches engine
    // and tools alike.
    engine.push_back(engineUnpackSeconds(package, signature, plugin));
    tool.push_back(unzipSeconds(package, root + "/unzipped"));
    download.push_back(engineDownloadSeconds(url, plugin));
    curl.push_back(curlSeconds(url, root + "/curl.zip"));
    // A failed measurement is -1, which clears ok and ends the loop after this round.
    for (double t : {engine.back(), tool.back(), download.back(), curl.back()}) ok = ok && t > 0;
  }
  // Drops the handler before CefShutdown, as CEF objects should be released by then.
  installer::setInstallClientHandler(nullptr);
  CefShutdown();
  // The negative id addresses the whole process group, and -- keeps kill from reading it as an
  // option. This runs after failed rounds too.
  run("kill -- -$(cat '" + root + "/server.pid') 2>/dev/null; rm -rf '" + root + "'");
  if (!ok) {
    std::fprintf(stderr, "installer_bench: a round failed\n");
    return 1;
  }
  std::printf("reference Core package: %.1f MB unpacked, %d rounds, medians\n", bytes / 1e6,
              kRounds);
  report("unpack", "unzip -q -o", bytes, median(engine), median(tool));
  // Counts the packed size, the bytes actually transferred, whereas unpack counts uncompressed
  // bytes.
  report("download", "curl -s -o", readFile(package).size(), median(download), median(curl));
  return 0;
}
