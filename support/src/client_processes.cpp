/*
 * Stops a list of applications one after another, each by waiting, then SIGTERM, then SIGKILL. An
 * application is looked up by bundle identifier, which gives the executable name used to search
 * the process table. No process list is kept between calls: each check and each signal searches
 * again, so instances started meanwhile are seen too.
 */
#include "support/client_processes.h"

#include <signal.h>

#include <chrono>
#include <thread>
#include <utility>

#include "process_table.h"
#include "support/client_apps_config.h"

namespace support {

const std::vector<ClientApp>& zennoClientApps() {
  static const std::vector<ClientApp> apps = {
      {ZENNO_CLIENT_BUNDLE_ID, ZENNO_CLIENT_EXECUTABLE, 5000, 5000, 5000},
      {ZENNO_CLIENT_BUNDLE_ID "-Helper.helper", ZENNO_HELPER_EXECUTABLE, 2000, 2000, 4000},
      {ZENNO_CLIENT_BUNDLE_ID "-Helper.helper.NP", ZENNO_HELPER_NP_EXECUTABLE, 2000, 2000, 4000},
      {ZENNO_CLIENT_BUNDLE_ID "-Helper.helper.EH", ZENNO_HELPER_EH_EXECUTABLE, 2000, 2000, 4000},
  };
  return apps;
}

ClientProcesses::ClientProcesses(std::vector<ClientApp> apps, Sleeper sleeper)
    : apps_(std::move(apps)), sleeper_(std::move(sleeper)) {
  if (!sleeper_) {
    sleeper_ = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  }
}

const ClientApp* ClientProcesses::find(const std::string& bundleId) const {
  // The pointer returned points into apps_, so it is valid only as long as this object.
  for (const ClientApp& app : apps_) {
    if (app.bundleId == bundleId) return &app;
  }
  return nullptr;
}

bool ClientProcesses::isAppRunning(const std::string& bundleId) const {
  const ClientApp* app = find(bundleId);
  return app && !findUserProcesses(app->executable).empty();
}

bool ClientProcesses::waitForAppToQuit(const std::string& bundleId, int waitFor) const {
  // Checking before sleeping means an application already gone costs no wait. A limit of 5000
  // allows 20 checks, each followed by a 250 ms step.
  for (int counted = 0; counted < waitFor; counted += kPollStepMs) {
    if (!isAppRunning(bundleId)) return true;
    sleeper_(kPollStepMs);
  }
  return false;
}

void ClientProcesses::terminateApp(const std::string& bundleId, bool force) const {
  const ClientApp* app = find(bundleId);
  if (!app) return;
  signalUserProcesses(findUserProcesses(app->executable), app->executable,
                      force ? SIGKILL : SIGTERM);
}

bool ClientProcesses::waitForAppToQuitOrTerminate(const std::string& bundleId, int quitWait,
                                                  int termWait, int forceTermWait) const {
  // With the main application's times this counts up to 15 seconds in all, with a helper's up to
  // 8. No signal is sent to an application that quits within quitWait.
  if (waitForAppToQuit(bundleId, quitWait)) return true;
  terminateApp(bundleId, false);
  if (waitForAppToQuit(bundleId, termWait)) return true;
  terminateApp(bundleId, true);
  return waitForAppToQuit(bundleId, forceTermWait);
}

bool ClientProcesses::ensureNoZennoRunning() const {
  for (const ClientApp& app : apps_) {
    if (!waitForAppToQuitOrTerminate(app.bundleId, app.quitWait, app.termWait,
                                     app.forceTermWait)) {
      return false;
    }
  }
  return true;
}

}  // namespace support
