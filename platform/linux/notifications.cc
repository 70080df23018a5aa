/*
 * Sends a desktop notification with a blocking Notify call on the session bus and returns the
 * server's id for it, or 0 on failure. The caller's notification stays unchanged: its texts are
 * repaired and escaped in a copy, and the D-Bus arguments are built from that copy.
 */
#include "platform/notifications.h"

#include "session_bus.h"

namespace platform {

namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const int kCallTimeoutMs = 5000;

// Returns a floating dictionary, which the "@a{sv}" in showNotification's argument tuple takes
// over.
GVariant* hintsOf(const Notification& n) {
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  for (const auto& hint : n.textHints)
    g_variant_builder_add(&hints, "{sv}", hint.first.c_str(),
                          g_variant_new_string(hint.second.c_str()));
  for (const auto& hint : n.numberHints)
    g_variant_builder_add(&hints, "{sv}", hint.first.c_str(), g_variant_new_int32(hint.second));
  // An empty desktop entry and an unset silent flag add no key, leaving the server to its
  // defaults.
  if (!n.desktopEntry.empty())
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(n.desktopEntry.c_str()));
  if (n.silent)
    g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
  return g_variant_builder_end(&hints);
}

// D-Bus strings must be UTF-8; anything else is replaced rather than refused.
std::string validUtf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(fixed);
  g_free(fixed);
  return result;
}

// Servers that read markup would take mail text ("<b>", "&amp;") as markup;
// escaped, it shows as written.
std::string markupEscaped(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string result(escaped);
  g_free(escaped);
  return result;
}

}  // namespace

uint32_t showNotification(const Notification& notification, std::string* error) {
  GDBusConnection* bus = detail::sessionBus(error);
  if (!bus) return 0;
  Notification n = notification;
  n.appName = validUtf8(n.appName);
  // Repair comes before escaping because g_markup_escape_text expects valid UTF-8.
  n.summary = markupEscaped(validUtf8(n.summary));
  n.body = markupEscaped(validUtf8(n.body));
  for (auto& hint : n.textHints) hint.second = validUtf8(hint.second);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Id 0 replaces no earlier notification, the empty list offers no actions, and -1 leaves the
  // expiry to the server.
  GVariant* params =
      g_variant_new("(susss@as@a{sv}i)", n.appName.c_str(), 0u, "", n.summary.c_str(),
                    n.body.c_str(), g_variant_builder_end(&actions), hintsOf(n), -1);
  GError* e = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kService, kPath, kService, "Notify", params,
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                                                kCallTimeoutMs, nullptr, &e);
  g_object_unref(bus);
  if (!reply) {
    // takeError also frees the GError, so it is called even when the caller gave no place for the
    // text.
    std::string why = detail::takeError(e);
    if (error) *error = why;
    return 0;
  }
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  return id;
}

}  // namespace platform
