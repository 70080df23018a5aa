// The session bus connection the desktop pieces share (internal).
#pragma once

#include <gio/gio.h>

#include <string>

namespace platform {
namespace detail {

// A new reference to the process's one session bus connection, made on the
// first call and again after the bus has closed it; null (with the reason in
// `error` when given) when there is no bus. Callers unref it. Thread-safe.
GDBusConnection* sessionBus(std::string* error);

// The message of a GError (and frees it); "" for null.
std::string takeError(GError* error);

}  // namespace detail
}  // namespace platform
