#include "session_bus.h"

#include <mutex>

namespace platform {
namespace detail {

namespace {

// The process's connection, made on first use. It is a connection of our
// own rather than GIO's shared one: that one raises SIGTERM in the whole
// process when the bus goes away, and it is kept only while someone holds it,
// so each call would otherwise connect anew.
std::mutex busMutex;
GDBusConnection* bus = nullptr;

GDBusConnection* connect(std::string* error) {
  GError* e = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &e);
  GDBusConnection* connection = nullptr;
  if (address) {
    connection = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &e);
    g_free(address);
  }
  if (!connection) {
    std::string why = takeError(e);
    if (error) *error = why;
  }
  return connection;
}

}  // namespace

std::string takeError(GError* error) {
  if (!error) return std::string();
  std::string message = error->message ? error->message : "unknown error";
  g_error_free(error);
  return message;
}

GDBusConnection* sessionBus(std::string* error) {
  std::lock_guard<std::mutex> lock(busMutex);
  // A bus that went away (a restarted session) is connected again; a failed
  // attempt is not remembered, so the next call tries again.
  if (bus && g_dbus_connection_is_closed(bus)) g_clear_object(&bus);
  if (!bus) bus = connect(error);
  return bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr;
}

}  // namespace detail
}  // namespace platform
