#include "session_bus.h"

namespace platform {
namespace detail {

std::string takeError(GError* error) {
  if (!error) return std::string();
  std::string message = error->message ? error->message : "unknown error";
  g_error_free(error);
  return message;
}

GDBusConnection* sessionBus(std::string* error) {
  GError* e = nullptr;
  // GIO keeps one shared session connection while anyone holds it.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
  if (!bus) {
    std::string why = takeError(e);
    if (error) *error = why;
  }
  return bus;
}

}  // namespace detail
}  // namespace platform
