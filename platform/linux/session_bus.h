// The session bus connection the desktop pieces share (internal).
#pragma once

#include <gio/gio.h>

#include <string>

namespace platform {
namespace detail {

// A new reference to the session bus, or null (with the reason in `error`
// when given). Callers unref it.
GDBusConnection* sessionBus(std::string* error);

// The message of a GError (and frees it); "" for null.
std::string takeError(GError* error);

}  // namespace detail
}  // namespace platform
