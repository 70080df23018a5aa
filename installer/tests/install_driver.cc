// Runs one Core install as the browser process does, and prints its outcome:
//
//   install_driver BASE_URL VERSION [SLICE_MS [STALL_MS]]
//
// prints "result=<true|false> delete_slices=N unzip_slices=N core_ini_writes=N"
// and exits 0 once the reply has come, or 3 when none came within a minute.
// The plug-in directory follows from HOME and XDG_DATA_HOME.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "installer/core_installer.h"
#include "installer/install_core.h"
#include "runtime/cef_browser_host.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"

namespace {

class ReplyCatcher : public installer::InstallClientHandler {
 public:
  void SendToMainBrowser(CefRefPtr<CefProcessMessage> reply) override {
    bool success = reply->GetArgumentList()->GetBool(0);
    // Back to the thread that reads the result, which also orders the
    // engine's counters before the read.
    CefPostTask(TID_UI, NewCefRunnableFunction([success] {
                  replies() += 1;
                  result() = success;
                  CefQuitMessageLoop();
                }));
  }
  static int& replies() {
    static int n = 0;
    return n;
  }
  static bool& result() {
    static bool r = false;
    return r;
  }
  IMPLEMENT_REFCOUNTING(ReplyCatcher);
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: install_driver BASE_URL VERSION [SLICE_MS [STALL_MS]]\n");
    return 1;
  }
  CefMainArgs args(argc, argv);
  if (!CefInitialize(args, CefSettings(), nullptr, nullptr)) return 1;
  installer::setInstallClientHandler(new ReplyCatcher);
  CefPostDelayedTask(TID_UI, NewCefRunnableFunction([] { CefQuitMessageLoop(); }), 60000);

  int status = 0;
  {
    CefRefPtr<installer::CoreInstaller> core = new installer::CoreInstaller(argv[1], argv[2]);
    if (argc >= 4) core->setSliceMilliseconds(static_cast<uint32_t>(std::atoi(argv[3])));
    if (argc >= 5) core->setStallMilliseconds(static_cast<uint32_t>(std::atoi(argv[4])));
    core->start();
    CefRunMessageLoop();
    if (ReplyCatcher::replies() != 1) {
      std::fprintf(stderr, "install_driver: no reply within a minute\n");
      status = 3;
    } else {
      std::printf("result=%s delete_slices=%d unzip_slices=%d core_ini_writes=%d\n",
                  ReplyCatcher::result() ? "true" : "false", core->deleteSlices(),
                  core->unzipSlices(), core->coreIniWrites());
    }
  }
  installer::setInstallClientHandler(nullptr);
  // Stops the file thread, which lets go of the engine's last tasks.
  CefShutdown();
  return status;
}
