// The command line and the settings with which a process starts the runtime.
#include "app/appfuncs.h"

#include "orvellib/check.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"

namespace {

CefRefPtr<CefCommandLine> g_command_line;

const int kDebugRemotePort = 8088;

}  // namespace

void AppInitCommandLine(int argc, const char* const* argv) {
  g_command_line = CefCommandLine::CreateCommandLine();
  g_command_line->InitFromArgv(argc, argv);
}

CefRefPtr<CefCommandLine> AppGetCommandLine() { return g_command_line; }

void AppGetSettings(CefSettings& settings) {
  ORVELLIB_CHECK(g_command_line.get());
  if (g_command_line->HasSwitch("cache-path")) {
    settings.cache_path = g_command_line->GetSwitchValue("cache-path");
  } else {
    settings.cache_path.FromString(
        orvellib::osutil::joinPath(orvellib::orvel_paths::getOrvelDirectory(), "Cache"));
  }
  // With the switch the runtime reads the port itself. Without it the port is
  // opened only in debug mode: it gives any local process control of the pages.
  if (!g_command_line->HasSwitch("remote-debugging-port")) {
    settings.remote_debugging_port = AppIsDebug() ? kDebugRemotePort : 0;
  }
  settings.no_sandbox = true;
}

void AppDefaultBrowserSettings(CefBrowserSettings& settings) { settings.plugins = STATE_DISABLED; }
