#include "file_dialogs.h"

#include <dlfcn.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/directories.h"
#include "protocol/messages.h"
#include "runtime/cef_runnable.h"
#include "runtime/cef_task.h"
#include "safe_file_name.h"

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

// GTK is loaded when the first dialog needs it, not linked: its library stack
// (some sixty shared objects) would otherwise be loaded at every shell start,
// which is most of the time from start to a page's first script.
struct GtkCalls {
  gboolean (*init_check)(int*, char***);
  GtkWidget* (*file_chooser_dialog_new)(const gchar*, GtkWindow*, GtkFileChooserAction,
                                        const gchar*, ...);
  GSList* (*file_chooser_get_filenames)(GtkFileChooser*);
  void (*file_chooser_set_select_multiple)(GtkFileChooser*, gboolean);
  void (*file_chooser_set_do_overwrite_confirmation)(GtkFileChooser*, gboolean);
  gboolean (*file_chooser_set_current_folder)(GtkFileChooser*, const gchar*);
  void (*file_chooser_set_current_name)(GtkFileChooser*, const gchar*);
  void (*dialog_set_default_response)(GtkDialog*, gint);
  // The question before opening a file that may run.
  GtkWidget* (*message_dialog_new)(GtkWindow*, GtkDialogFlags, GtkMessageType, GtkButtonsType,
                                   const gchar*, ...);
  void (*message_dialog_format_secondary_text)(GtkMessageDialog*, const gchar*, ...);
  GtkWidget* (*dialog_add_button)(GtkDialog*, const gchar*, gint);
  void (*window_set_title)(GtkWindow*, const gchar*);
  void (*window_present)(GtkWindow*);
  void (*widget_destroy)(GtkWidget*);
  // The window to parent a dialog to, when the process shows pages in one.
  GApplication* (*application_get_default)();
  GType (*application_get_type)();
  GList* (*application_get_windows)(GtkApplication*);
};

GtkCalls gtk;

template <typename F>
bool bind(void* library, const char* name, F* slot) {
  *slot = reinterpret_cast<F>(dlsym(library, name));
  return *slot != nullptr;
}

bool loadGtk() {
  void* library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  bind(library, "g_application_get_default", &gtk.application_get_default);
  bind(library, "gtk_application_get_type", &gtk.application_get_type);
  bind(library, "gtk_application_get_windows", &gtk.application_get_windows);
  bind(library, "gtk_message_dialog_new", &gtk.message_dialog_new);
  bind(library, "gtk_message_dialog_format_secondary_text",
       &gtk.message_dialog_format_secondary_text);
  bind(library, "gtk_dialog_add_button", &gtk.dialog_add_button);
  bind(library, "gtk_window_set_title", &gtk.window_set_title);
  return bind(library, "gtk_init_check", &gtk.init_check) &&
         bind(library, "gtk_file_chooser_dialog_new", &gtk.file_chooser_dialog_new) &&
         bind(library, "gtk_file_chooser_get_filenames", &gtk.file_chooser_get_filenames) &&
         bind(library, "gtk_file_chooser_set_select_multiple",
              &gtk.file_chooser_set_select_multiple) &&
         bind(library, "gtk_file_chooser_set_do_overwrite_confirmation",
              &gtk.file_chooser_set_do_overwrite_confirmation) &&
         bind(library, "gtk_file_chooser_set_current_folder",
              &gtk.file_chooser_set_current_folder) &&
         bind(library, "gtk_file_chooser_set_current_name", &gtk.file_chooser_set_current_name) &&
         bind(library, "gtk_dialog_set_default_response", &gtk.dialog_set_default_response) &&
         bind(library, "gtk_window_present", &gtk.window_present) &&
         bind(library, "gtk_widget_destroy", &gtk.widget_destroy);
}

// The application's window (the webkit engine's), or null.
GtkWindow* dialogParent() {
  if (!gtk.application_get_default || !gtk.application_get_type || !gtk.application_get_windows)
    return nullptr;
  GApplication* application = gtk.application_get_default();
  if (!application || !g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(application),
                                                  gtk.application_get_type()))
    return nullptr;
  GList* windows = gtk.application_get_windows(reinterpret_cast<GtkApplication*>(application));
  return windows ? static_cast<GtkWindow*>(windows->data) : nullptr;
}

bool gtkReady() {
  static int state = -1;  // GTK is loaded and started once, on first need.
  if (state < 0) state = hasDisplay() && loadGtk() && gtk.init_check(nullptr, nullptr) ? 1 : 0;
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

bool isDirectory(const std::string& path) {
  struct stat info;
  return !path.empty() && path[0] == '/' && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Where a save dialog starts: the page's folder when it names one that
// exists, else the user's downloads, else the home; never the working
// directory, which GTK would take for a chooser given no folder.
std::string saveFolder(const std::string& requested) {
  if (isDirectory(requested)) return requested;
  const std::string downloads = platform::userDownloadDirectory();
  if (isDirectory(downloads)) return downloads;
  const char* home = std::getenv("HOME");
  if (home && isDirectory(home)) return home;
  return "/";
}

struct Pending {
  std::string replyName;
  DialogAnswer answer;
};

// One reply builder serves both dialogs: the save reply is the open reply with one path.
static_assert(int{SaveDlgReplyArgs::kChosen} == int{OpenDlgReplyArgs::kChosen} &&
                  int{SaveDlgReplyArgs::kPath} == int{OpenDlgReplyArgs::kFirstPath},
              "the dialog replies share their layout");

void onResponse(GtkDialog* dialog, gint response, gpointer data) {
  Pending* pending = static_cast<Pending*>(data);
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(pending->replyName);
  CefRefPtr<CefListValue> args = reply->GetArgumentList();
  bool chosen = false;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk.file_chooser_get_filenames(reinterpret_cast<GtkFileChooser*>(dialog));
    int index = OpenDlgReplyArgs::kFirstPath;
    for (GSList* item = names; item; item = item->next) {
      const char* path = static_cast<char*>(item->data);
      // The page writes where the answer points: a relative path would be
      // taken from whatever its working directory is.
      if (path && path[0] == '/') args->SetString(index++, path);
      g_free(item->data);
    }
    g_slist_free(names);
    chosen = index > OpenDlgReplyArgs::kFirstPath;
  }
  args->SetBool(OpenDlgReplyArgs::kChosen, chosen);
  if (!chosen) args->SetSize(OpenDlgReplyArgs::kFirstPath);
  DialogAnswer answer = pending->answer;
  delete pending;
  gtk.widget_destroy(reinterpret_cast<GtkWidget*>(dialog));
  --openDialogs;
  answer(reply);
}

void onConfirmResponse(GtkDialog* dialog, gint response, gpointer data) {
  OpenAnswer* answer = static_cast<OpenAnswer*>(data);
  OpenAnswer run = std::move(*answer);
  delete answer;
  gtk.widget_destroy(reinterpret_cast<GtkWidget*>(dialog));
  --openDialogs;
  run(response == GTK_RESPONSE_ACCEPT);
}

}  // namespace

bool IsDialogRequest(CefRefPtr<CefProcessMessage> message) {
  std::string name = message->GetName().ToString();
  return name == kOpenDlgRequest || name == kSaveDlgRequest;
}

bool ShowFileDialog(CefRefPtr<CefProcessMessage> request, DialogAnswer answer) {
  if (!IsDialogRequest(request) || !gtkReady()) return false;
  CefRefPtr<CefListValue> args = request->GetArgumentList();
  bool open = request->GetName().ToString() == kOpenDlgRequest;
  GtkWidget* dialog;
  if (open) {
    std::string title = args->GetString(OpenDlgRequestArgs::kOption).ToString();
    dialog = gtk.file_chooser_dialog_new(
        title.empty() ? "Open" : title.c_str(), dialogParent(), GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk.file_chooser_set_select_multiple(reinterpret_cast<GtkFileChooser*>(dialog), TRUE);
  } else {
    dialog =
        gtk.file_chooser_dialog_new("Save", dialogParent(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = reinterpret_cast<GtkFileChooser*>(dialog);
    gtk.file_chooser_set_do_overwrite_confirmation(chooser,
                                                   args->GetBool(SaveDlgRequestArgs::kFlag));
    // The name comes from the mail's sender: GTK would take a path in it as
    // folders below the dialog's own, and Enter would save there.
    const std::string name = SafeFileName(args->GetString(SaveDlgRequestArgs::kFirst).ToString());
    const std::string folder = saveFolder(args->GetString(SaveDlgRequestArgs::kSecond).ToString());
    gtk.file_chooser_set_current_folder(chooser, folder.c_str());
    gtk.file_chooser_set_current_name(chooser, name.c_str());
  }
  gtk.dialog_set_default_response(reinterpret_cast<GtkDialog*>(dialog), GTK_RESPONSE_ACCEPT);
  Pending* pending = new Pending{open ? kOpenDlgReply : kSaveDlgReply, std::move(answer)};
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), pending);
  gtk.window_present(reinterpret_cast<GtkWindow*>(dialog));
  if (openDialogs++ == 0) CefPostTask(TID_UI, NewCefRunnableFunction(&pump));
  return true;
}

bool ShowOpenConfirmation(const std::string& name, const std::string& type, OpenAnswer answer) {
  if (!gtkReady() || !gtk.message_dialog_new || !gtk.message_dialog_format_secondary_text ||
      !gtk.dialog_add_button || !gtk.window_set_title)
    return false;
  // The texts are the sender's: given as arguments, never as formats.
  GtkWidget* dialog =
      gtk.message_dialog_new(dialogParent(), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                             GTK_BUTTONS_NONE, "Open \u201c%s\u201d?", name.c_str());
  gtk.message_dialog_format_secondary_text(
      reinterpret_cast<GtkMessageDialog*>(dialog),
      "This file is of the type \u201c%s\u201d. Opening it may run it as a program, with "
      "access to everything you can reach. Open it only if you trust where it came from.",
      type.c_str());
  gtk.window_set_title(reinterpret_cast<GtkWindow*>(dialog), "Open File");
  GtkDialog* asking = reinterpret_cast<GtkDialog*>(dialog);
  gtk.dialog_add_button(asking, "_Cancel", GTK_RESPONSE_CANCEL);
  gtk.dialog_add_button(asking, "_Open", GTK_RESPONSE_ACCEPT);
  // Enter must not run it.
  gtk.dialog_set_default_response(asking, GTK_RESPONSE_CANCEL);
  g_signal_connect(dialog, "response", G_CALLBACK(onConfirmResponse),
                   new OpenAnswer(std::move(answer)));
  gtk.window_present(reinterpret_cast<GtkWindow*>(dialog));
  if (openDialogs++ == 0) CefPostTask(TID_UI, NewCefRunnableFunction(&pump));
  return true;
}

}  // namespace zenno_shell
