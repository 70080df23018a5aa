/*
 * Puts a count and an urgent mark on the launcher entry by broadcasting Update signals on the
 * session bus. The public calls build a property dictionary and hand it to emitUpdate, which uses
 * it up with or without a bus. A signal has no answer, so true means the bus took it, not that a
 * launcher showed it.
 */
#include "platform/launcher_entry.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "session_bus.h"

#ifndef ZENNO_DESKTOP_FILE
#define ZENNO_DESKTOP_FILE "com.zenno.Client.desktop"
#endif

namespace platform {

namespace {

const char kInterface[] = "com.canonical.Unity.LauncherEntry";
const char kPath[] = "/com/canonical/unity/launcherentry/zenno";

// Each attention request supersedes the ones before it: an informational
// request clears the mark only if nothing asked again meanwhile.
std::atomic<unsigned> attentionGeneration{0};

// Emits Update(app_uri, properties) to every listener and waits until the
// bus has it, so a process that exits right after still delivers it.
bool emitUpdate(const std::string& desktopFile, GVariant* properties) {
  GDBusConnection* bus = detail::sessionBus(nullptr);
  if (!bus) {
    // Nothing has taken the floating dictionary yet, so it is sunk and released here or it would
    // leak.
    g_variant_unref(g_variant_ref_sink(properties));
    return false;
  }
  std::string uri = "application://" + desktopFile;
  GError* e = nullptr;
  bool sent =
      g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, "Update",
                                    g_variant_new("(s@a{sv})", uri.c_str(), properties), &e) &&
      g_dbus_connection_flush_sync(bus, nullptr, &e);
  detail::takeError(e);
  g_object_unref(bus);
  return sent;
}

GVariant* properties(std::initializer_list<std::pair<const char*, GVariant*>> entries) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  for (const auto& entry : entries) g_variant_builder_add(&b, "{sv}", entry.first, entry.second);
  return g_variant_builder_end(&b);
}

}  // namespace

std::string applicationDesktopFile() { return ZENNO_DESKTOP_FILE; }

bool launcherSetCount(const std::string& desktopFile, long long count) {
  // A count of -3 is sent as 0 with count-visible false, which hides the badge.
  bool visible = count >= 1;
  return emitUpdate(desktopFile, properties({{"count", g_variant_new_int64(visible ? count : 0)},
                                             {"count-visible", g_variant_new_boolean(visible)}}));
}

bool launcherSetUrgent(const std::string& desktopFile, bool urgent) {
  return emitUpdate(desktopFile, properties({{"urgent", g_variant_new_boolean(urgent)}}));
}

bool launcherRequestAttention(const std::string& desktopFile, bool critical, int informationalMs) {
  // An informational request numbered 1 that is followed by a critical one numbered 2 finds 2 when
  // it wakes and leaves the mark.
  unsigned generation = ++attentionGeneration;
  if (!launcherSetUrgent(desktopFile, true)) return false;
  if (!critical) {
    // The thread outlives this call, so it holds copies.
    std::thread([desktopFile, generation, informationalMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(informationalMs));
      if (attentionGeneration == generation) launcherSetUrgent(desktopFile, false);
    }).detach();
  }
  return true;
}

}  // namespace platform
