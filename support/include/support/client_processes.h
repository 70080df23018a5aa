// Stopping the client before the support tool touches its files: the client's
// applications, known by bundle identifier, are the running processes of this
// user whose executable carries the name mapped from that identifier.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace support {

// One application of the client, with the times (milliseconds) it is given to
// quit by itself, after a polite terminate (SIGTERM) and after a forced one
// (SIGKILL).
struct ClientApp {
  std::string bundleId;
  std::string executable;
  int quitWait;
  int termWait;
  int forceTermWait;
};

// The client's applications in the order they are stopped: the main
// application, then its three helpers (from the build settings).
const std::vector<ClientApp>& zennoClientApps();

// The step in which waits are counted: the time is counted in these steps, not
// measured.
constexpr int kPollStepMs = 250;

class ClientProcesses {
 public:
  // Called for every wait step with kPollStepMs.
  using Sleeper = std::function<void(int ms)>;

  explicit ClientProcesses(std::vector<ClientApp> apps = zennoClientApps(),
                           Sleeper sleeper = nullptr);

  // True while any process of this user whose executable is the one mapped
  // from `bundleId` has not yet terminated (zombies have). An unknown
  // identifier is never running.
  bool isAppRunning(const std::string& bundleId) const;

  // Polls every kPollStepMs until the application is gone (true) or the counted
  // time reaches `waitFor` (false). A limit of 0 or less is false at once.
  bool waitForAppToQuit(const std::string& bundleId, int waitFor) const;

  // Sends SIGTERM, or SIGKILL when `force`, to every running instance.
  void terminateApp(const std::string& bundleId, bool force) const;

  // Waits for the application to quit, then terminates it politely and waits,
  // then forces it and waits; true as soon as it is gone.
  bool waitForAppToQuitOrTerminate(const std::string& bundleId, int quitWait, int termWait,
                                   int forceTermWait) const;

  // Stops the applications in order with their times; false as soon as one is
  // still running at the end of its sequence (the later ones are left alone).
  bool ensureNoZennoRunning() const;

 private:
  const ClientApp* find(const std::string& bundleId) const;

  std::vector<ClientApp> apps_;
  Sleeper sleeper_;
};

}  // namespace support
