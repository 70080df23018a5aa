#include "file_dialogs.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "cef_runnable.h"
#include "cef_task.h"
#include "message_names.h"

namespace zenno_shell {

namespace {

// How often the UI thread lets GTK handle its events while a dialog is open.
const int kPumpIntervalMs = 15;
const int kPumpBatch = 64;

int openDialogs = 0;

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

bool gtkReady() {
  static int state = -1;  // GTK is started once, on first need.
  if (state < 0) state = hasDisplay() && gtk_init_check(nullptr, nullptr) ? 1 : 0;
  return state == 1;
}

// The shell's loop is not GLib's: GTK gets its turn from a task that re-posts
// itself for as long as a dialog is open.
void pump() {
  // Bounded: a busy GTK (animations, idle handlers) must not starve the
  // shell's own tasks, such as its timeout.
  for (int i = 0; i < kPumpBatch && g_main_context_pending(nullptr); ++i)
    g_main_context_iteration(nullptr, FALSE);
  if (openDialogs > 0) CefPostDelayedTask(TID_UI, NewCefRunnableFunction(&pump), kPumpIntervalMs);
}

struct Pending {
  std::string replyName;
  DialogAnswer answer;
};

void onResponse(GtkDialog* dialog, gint response, gpointer data) {
  Pending* pending = static_cast<Pending*>(data);
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(pending->replyName);
  CefRefPtr<CefListValue> args = reply->GetArgumentList();
  bool chosen = false;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    int index = 1;
    for (GSList* item = names; item; item = item->next) {
      args->SetString(index++, static_cast<char*>(item->data));
      g_free(item->data);
    }
    g_slist_free(names);
    chosen = index > 1;
  }
  args->SetBool(0, chosen);
  if (!chosen) args->SetSize(1);
  DialogAnswer answer = pending->answer;
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  --openDialogs;
  answer(reply);
}

}  // namespace

bool IsDialogRequest(CefRefPtr<CefProcessMessage> message) {
  std::string name = message->GetName().ToString();
  return name == kOpenDialogRequest || name == kSaveDialogRequest;
}

bool ShowFileDialog(CefRefPtr<CefProcessMessage> request, DialogAnswer answer) {
  if (!IsDialogRequest(request) || !gtkReady()) return false;
  CefRefPtr<CefListValue> args = request->GetArgumentList();
  bool open = request->GetName().ToString() == kOpenDialogRequest;
  GtkWidget* dialog;
  if (open) {
    std::string title = args->GetString(0).ToString();
    dialog = gtk_file_chooser_dialog_new(title.empty() ? "Open" : title.c_str(), nullptr,
                                         GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                         GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT,
                                         nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), TRUE);
  } else {
    dialog = gtk_file_chooser_dialog_new("Save", nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                         GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT,
                                         nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, args->GetBool(0));
    std::string name = args->GetString(1).ToString();
    std::string folder = args->GetString(2).ToString();
    if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  Pending* pending = new Pending{open ? kOpenDialogReply : kSaveDialogReply, std::move(answer)};
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), pending);
  gtk_window_present(GTK_WINDOW(dialog));
  if (openDialogs++ == 0) CefPostTask(TID_UI, NewCefRunnableFunction(&pump));
  return true;
}

}  // namespace zenno_shell
