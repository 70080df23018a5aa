#include "client_instance.h"

#include <gio/gio.h>

#include <future>

namespace zenno_shell {

const char kClientApplicationId[] = "com.zenno.Client";

namespace {

void OnOpen(GApplication*, GFile** files, gint count, const gchar*, gpointer handler) {
  for (gint i = 0; i < count; ++i) {
    gchar* uri = g_file_get_uri(files[i]);
    (*static_cast<ClientInstance::LinkHandler*>(handler))(uri);
    g_free(uri);
  }
}

// A later start without a link asks the client to show itself; the page's
// window, where the engine has one, is the engine's to raise.
void OnActivate(GApplication*, gpointer) {}

}  // namespace

ClientInstance::~ClientInstance() { Stop(); }

ClientInstance::Role ClientInstance::Start(const std::vector<std::string>& links,
                                           LinkHandler on_link, std::string* error) {
  on_link_ = std::move(on_link);
  // The bus dispatches the client's calls on a context of its own, run by a
  // thread of its own: the shell's main thread runs the browser runtime's loop.
  context_ = g_main_context_new();
  std::promise<Role> decided;
  std::future<Role> role = decided.get_future();
  thread_ = std::thread([this, links, error, &decided] {
    g_main_context_push_thread_default(context_);
    Role r = kAlone;
    Run(links, error, &r);
    bool primary = r == kPrimary;
    if (primary) loop_ = g_main_loop_new(context_, FALSE);
    decided.set_value(r);
    if (primary) g_main_loop_run(loop_);
    if (application_) {
      g_object_unref(application_);
      application_ = nullptr;
    }
    // What the bus connection still owes this context (the name's release).
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  });
  Role result = role.get();
  if (result != kPrimary) Stop();
  return result;
}

void ClientInstance::Run(const std::vector<std::string>& links, std::string* error, Role* role) {
  application_ = g_application_new(kClientApplicationId, G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(application_, "open", G_CALLBACK(OnOpen), &on_link_);
  g_signal_connect(application_, "activate", G_CALLBACK(OnActivate), nullptr);
  GError* failure = nullptr;
  if (!g_application_register(application_, nullptr, &failure)) {
    *error = failure ? failure->message : "the application could not be registered";
    g_clear_error(&failure);
    *role = kAlone;
    return;
  }
  if (!g_application_get_is_remote(application_)) {
    *role = kPrimary;
    return;
  }
  if (links.empty()) {
    g_application_activate(application_);
  } else {
    std::vector<GFile*> files;
    for (const std::string& link : links) files.push_back(g_file_new_for_uri(link.c_str()));
    g_application_open(application_, files.data(), static_cast<gint>(files.size()), "");
    for (GFile* file : files) g_object_unref(file);
  }
  // The calls above are only queued; they must reach the client before this
  // process ends.
  GDBusConnection* bus = g_application_get_dbus_connection(application_);
  if (bus) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  *role = kForwarded;
}

void ClientInstance::Stop() {
  if (thread_.joinable()) {
    if (loop_) {
      GMainLoop* loop = loop_;
      g_main_context_invoke(
          context_,
          [](gpointer l) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
          },
          loop);
    }
    thread_.join();
  }
  if (loop_) {
    g_main_loop_unref(loop_);
    loop_ = nullptr;
  }
  if (context_) {
    g_main_context_unref(context_);
    context_ = nullptr;
  }
}

}  // namespace zenno_shell
