#include "support_app_delegate.h"

#include <cstdio>

#include "support/log_archive.h"
#include "support/support_actions.h"

namespace support {

namespace {

constexpr char kApplicationId[] = "com.zenno.SupportTool";
constexpr char kInterfaceResource[] = "/com/zenno/SupportTool/support_window.ui";

constexpr char kDeleteWaitMessage[] =
    "Please wait while the support tool deletes Zenno's data files.";
constexpr char kDeleteDoneMessage[] = "Zenno's data files have been successfully deleted.";
constexpr char kDeleteFailedMessage[] =
    "An error occurred while deleting Zenno's data files. Some files may not have been deleted.";
constexpr char kZipWaitMessage[] =
    "Please wait while the support tool creates a zip archive containing Zenno's log files.";
constexpr char kZipDoneMessage[] = "Successfully created zip file containing Zenno logs.";
constexpr char kZipFailedMessage[] = "Failed to create zip file of Zenno logs.";
constexpr char kNoActionMessage[] =
    "No support action was given. The support tool runs for the links "
    "zennosupport://actions/zip_logs and zennosupport://actions/delete_zenno_data.";
constexpr char kUnknownActionMessage[] = "This link is not a support action: ";

}  // namespace

SupportAppDelegate::SupportAppDelegate()
    : application_(gtk_application_new(kApplicationId, G_APPLICATION_HANDLES_OPEN)) {
  g_application_add_main_option(G_APPLICATION(application_), "version", 0, G_OPTION_FLAG_NONE,
                                G_OPTION_ARG_NONE, "Print the version and exit", nullptr);
  g_signal_connect(application_, "handle-local-options", G_CALLBACK(onLocalOptions), nullptr);
  g_signal_connect(application_, "startup", G_CALLBACK(onStartup), this);
  g_signal_connect(application_, "activate", G_CALLBACK(onActivate), this);
  g_signal_connect(application_, "open", G_CALLBACK(onOpen), this);
}

SupportAppDelegate::~SupportAppDelegate() {
  if (worker_.joinable()) worker_.join();
  g_object_unref(application_);
}

int SupportAppDelegate::run(int argc, char** argv) {
  return g_application_run(G_APPLICATION(application_), argc, argv);
}

void SupportAppDelegate::applicationWillFinishLaunching() {
  GtkBuilder* builder = gtk_builder_new_from_resource(kInterfaceResource);
  window = GTK_WINDOW(gtk_builder_get_object(builder, "window"));
  textfieldMessage = GTK_LABEL(gtk_builder_get_object(builder, "textfieldMessage"));
  progressIndicator = GTK_SPINNER(gtk_builder_get_object(builder, "progressIndicator"));
  buttonOkay = GTK_BUTTON(gtk_builder_get_object(builder, "buttonOkay"));
  gtk_application_add_window(application_, window);
  g_signal_connect(buttonOkay, "clicked", G_CALLBACK(onOkayClicked), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(onWindowDelete), this);
  g_object_unref(builder);
}

void SupportAppDelegate::applicationDidFinishLaunching() {
  if (!presented_) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    presented_ = true;
  }
  gtk_window_present(window);
}

void SupportAppDelegate::handleGetURLEvent(const std::string& url) {
  SupportAction action = supportActionForURL(url);
  if (action == SupportAction::None) {
    // The first link the tool is started for must say why nothing happens, and
    // let the user close the tool; a stray one later leaves the window alone.
    if (state_ == State::Idle && !handledAction_) {
      std::fprintf(stderr, "Zenno-Support-Tool: not a support action: %s\n", url.c_str());
      finishWithoutAction((kUnknownActionMessage + url).c_str());
    }
    return;
  }
  handledAction_ = true;
  if (state_ != State::Idle) {
    // One action at a time works on the client's files; show the one running.
    gtk_window_present(window);
    return;
  }
  if (action == SupportAction::DeleteData) {
    deleteData();
  } else {
    zipLogs();
  }
}

void SupportAppDelegate::finishWithoutAction(const char* message) {
  setMessage(message);
  gtk_widget_set_sensitive(GTK_WIDGET(buttonOkay), TRUE);
}

void SupportAppDelegate::pressedOkay() { g_application_quit(G_APPLICATION(application_)); }

void SupportAppDelegate::deleteData() {
  state_ = State::Confirming;
  GtkWidget* dialog = gtk_message_dialog_new(
      window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "Delete Zenno's data files?");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "The support tool will quit Zenno and delete its data files, including its settings "
      "and the mail it keeps on this computer. This cannot be undone.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Delete",
                         GTK_RESPONSE_ACCEPT, nullptr);
  // Return must not delete the user's data: Cancel is the default, and Delete
  // takes a deliberate choice.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  gtk_style_context_add_class(
      gtk_widget_get_style_context(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog),
                                                                      GTK_RESPONSE_ACCEPT)),
      GTK_STYLE_CLASS_DESTRUCTIVE_ACTION);
  gtk_window_set_title(GTK_WINDOW(dialog), "Delete Zenno's data files");
  g_signal_connect(dialog, "response", G_CALLBACK(onConfirmResponse), this);
  gtk_widget_show(dialog);
}

void SupportAppDelegate::zipLogs() { startAction(SupportAction::ZipLogs, kZipWaitMessage); }

void SupportAppDelegate::startAction(SupportAction action, const char* waitMessage) {
  state_ = State::Working;
  // The OK button quits the tool; it must not cut an action short.
  gtk_widget_set_sensitive(GTK_WIDGET(buttonOkay), FALSE);
  setMessage(waitMessage);
  gtk_spinner_start(progressIndicator);

  workerAction_ = action;
  // The thread gets its own copy of the process rules and reaches back to the
  // delegate only through the main loop.
  worker_ = std::thread([this, action, client = client_] {
    bool succeeded = action == SupportAction::DeleteData ? performDeleteData(client)
                                                         : performZipLogs(client);
    workerSucceeded_ = succeeded;
    g_idle_add(onActionDone, this);
  });
}

void SupportAppDelegate::finishAction(SupportAction action, bool succeeded) {
  gtk_spinner_stop(progressIndicator);
  gtk_widget_set_sensitive(GTK_WIDGET(buttonOkay), TRUE);
  if (action == SupportAction::DeleteData) {
    setMessage(succeeded ? kDeleteDoneMessage : kDeleteFailedMessage);
  } else if (succeeded) {
    // The user has to find the archive to send it.
    std::string where = logArchivePath();
    setMessage((std::string(kZipDoneMessage) + "\nThe archive is " + where).c_str());
  } else {
    setMessage(kZipFailedMessage);
  }
  state_ = State::Idle;
}

void SupportAppDelegate::setMessage(const char* text) { gtk_label_set_text(textfieldMessage, text); }

void SupportAppDelegate::onStartup(GApplication*, gpointer self) {
  static_cast<SupportAppDelegate*>(self)->applicationWillFinishLaunching();
}

void SupportAppDelegate::onActivate(GApplication*, gpointer self) {
  auto* delegate = static_cast<SupportAppDelegate*>(self);
  delegate->applicationDidFinishLaunching();
  // Started without a link (by hand, or from a menu).
  if (delegate->state_ == State::Idle && !delegate->handledAction_) {
    std::fprintf(stderr, "Zenno-Support-Tool: no support action given\n");
    delegate->finishWithoutAction(kNoActionMessage);
  }
}

gint SupportAppDelegate::onLocalOptions(GApplication*, GVariantDict* options, gpointer) {
  if (g_variant_dict_contains(options, "version")) {
    std::printf("Zenno-Support-Tool %s\n", ZENNO_VERSION);
    return 0;
  }
  return -1;
}

void SupportAppDelegate::onOpen(GApplication*, GFile** files, gint count, const gchar*,
                                gpointer self) {
  auto* delegate = static_cast<SupportAppDelegate*>(self);
  delegate->applicationDidFinishLaunching();
  for (gint i = 0; i < count; ++i) {
    gchar* uri = g_file_get_uri(files[i]);
    delegate->handleGetURLEvent(uri);
    g_free(uri);
  }
}

void SupportAppDelegate::onOkayClicked(GtkButton*, gpointer self) {
  static_cast<SupportAppDelegate*>(self)->pressedOkay();
}

gboolean SupportAppDelegate::onWindowDelete(GtkWidget*, GdkEvent*, gpointer self) {
  // Closing the window ends the tool, except while an action works on the
  // client's files: ending then would leave them half deleted or half zipped.
  return static_cast<SupportAppDelegate*>(self)->state_ == State::Working;
}

void SupportAppDelegate::onConfirmResponse(GtkDialog* dialog, gint response, gpointer self) {
  auto* delegate = static_cast<SupportAppDelegate*>(self);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (response == GTK_RESPONSE_ACCEPT) {
    delegate->startAction(SupportAction::DeleteData, kDeleteWaitMessage);
  } else {
    delegate->state_ = State::Idle;
  }
}

gboolean SupportAppDelegate::onActionDone(gpointer self) {
  auto* delegate = static_cast<SupportAppDelegate*>(self);
  delegate->worker_.join();
  delegate->finishAction(delegate->workerAction_, delegate->workerSucceeded_);
  return G_SOURCE_REMOVE;
}

}  // namespace support
