// Process-wide operations of the helper application: the start page and debug
// switch, the process log, user data and shutdown. Used on the renderer
// thread (the process's main thread); nothing here is locked.
#pragma once

#include <string>

#include "runtime/cef_types.h"

// The application version is the helper's own, zenno::kPluginVersion
// (core/check_version.h).

void AppQuitMessageLoop();  // does nothing in this process

// Debug mode: the file "zenno.url" exists in the home directory and can be
// opened. Decided once per process, on the first of these two calls.
bool AppIsDebug();
// The start page: the page the browser process opened its window on, when it
// names one in ZENNO_START_PAGE (its render processes inherit its environment);
// else the first non-blank line of "zenno.url" in debug mode, else the
// built-in default.
std::string AppGetStartPage();

// The first start opens the process log ("zenno-browser.log" for a render
// process, "zenno-frame.log" otherwise) in the plug-in directory and, for a
// render process, sends standard output and error to "zenno-render-out.log".
// Calls nest: the log closes at the stop that matches the first start.
void AppStartLogging(cef_process_id_t kind);
void AppStopLogging();

// Sends the usage beacon when a user is set (the shutdown then finishes when
// the request completes), else shuts down at once.
void AppShutdown();
// The end of every shutdown: asks the message loop to quit.
void RealShutdown();

// The user and beacon data that the page sets when a user logs in.
void AppSetUser(const std::string& username, const std::string& shutdownEvent,
                const std::string& key);
void AppSendBeacon();
