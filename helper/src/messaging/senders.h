// The messages the render process sends to the browser process, each built
// the same way: the name, the arguments by index, then SendProcessMessage to
// PID_BROWSER on the browser of the current V8 context. Renderer thread only,
// while a page calls into a native object. Each returns false, sending
// nothing, when no context (or no browser) is current, and false when the
// message could not go out (logged).
#pragma once

#include <string>

#include "runtime/cef_browser.h"
#include "runtime/cef_process_message.h"

// Sends `message` to the browser process on `browser` (when it is set).
bool sendToBrowser(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);
// The browser of the current V8 context, or null.
CefRefPtr<CefBrowser> currentBrowser();

bool sendInstallCoreRequest(CefRefPtr<CefBrowser> browser, const std::string& baseURL,
                            const std::string& version);
bool sendOpenDialogRequest(const std::string& option);
bool sendSaveDialogRequest(bool flag, const std::string& first, const std::string& second);
bool sendConfirmOpenRequest(const std::string& path);
bool sendShutdownRequest();
bool sendCreateNotificationRequest(const std::string& title, const std::string& subtitle,
                                   const std::string& informativeText, int guid,
                                   const std::string& accountUid, const std::string& folder);
bool sendSetBadgeRequest(int unreadCount);
bool sendFlashIconRequest(bool critical);
bool sendSetAsDefaultMailClientRequest();
bool sendOAuthTokenRequest(const std::string& windowTitle, const std::string& url);
// `browser` asks for a new render process that loads `url`.
bool sendReplaceRenderProcessRequest(CefRefPtr<CefBrowser> browser, const std::string& url);
