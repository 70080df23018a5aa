// The support tool's application: receives the "zennosupport" URLs (as the
// open signal of a unique GtkApplication, so a URL opened while the tool runs
// reaches the running instance), shows the one window and runs the actions.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <thread>

#include "support/client_processes.h"
#include "support/url_actions.h"

namespace support {

class SupportAppDelegate {
 public:
  SupportAppDelegate();
  ~SupportAppDelegate();
  SupportAppDelegate(const SupportAppDelegate&) = delete;
  SupportAppDelegate& operator=(const SupportAppDelegate&) = delete;

  // Runs the application until the user ends it; returns the exit status.
  int run(int argc, char** argv);

 private:
  enum class State { Idle, Confirming, Working };

  void applicationWillFinishLaunching();
  void applicationDidFinishLaunching();
  void handleGetURLEvent(const std::string& url);
  void pressedOkay();
  void deleteData();
  void zipLogs();

  void startAction(SupportAction action, const char* waitMessage);
  void finishAction(SupportAction action, bool succeeded);
  void setMessage(const char* text);
  // Shows why the tool does nothing, with the OK button that ends it.
  void finishWithoutAction(const char* message);

  static void onStartup(GApplication*, gpointer self);
  static void onActivate(GApplication*, gpointer self);
  static gint onLocalOptions(GApplication*, GVariantDict* options, gpointer);
  static void onOpen(GApplication*, GFile** files, gint count, const gchar* hint, gpointer self);
  static void onOkayClicked(GtkButton*, gpointer self);
  static gboolean onWindowDelete(GtkWidget*, GdkEvent*, gpointer self);
  static void onConfirmResponse(GtkDialog* dialog, gint response, gpointer self);
  static gboolean onActionDone(gpointer self);

  GtkApplication* application_ = nullptr;
  GtkWindow* window = nullptr;
  GtkLabel* textfieldMessage = nullptr;
  GtkSpinner* progressIndicator = nullptr;
  GtkButton* buttonOkay = nullptr;
  bool presented_ = false;
  State state_ = State::Idle;
  // An action has been asked for since the tool started.
  bool handledAction_ = false;
  ClientProcesses client_;
  // The running action's thread; it hands its result back to the main loop,
  // which joins it before reading the result.
  std::thread worker_;
  SupportAction workerAction_ = SupportAction::None;
  bool workerSucceeded_ = false;
};

}  // namespace support
