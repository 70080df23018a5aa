// The names of the process messages between the render process and the
// browser process. Requests are "Zenno.<subject>.Request", answers
// "Zenno.<subject>.Reply"; names are compared exactly.
#pragma once

extern const char kInstallCoreRequest[];
extern const char kInstallCoreReply[];
extern const char kOpenDlgRequest[];
extern const char kOpenDlgReply[];
extern const char kSaveDlgRequest[];
extern const char kSaveDlgReply[];
extern const char kShutdownRequest[];
extern const char kCreateNotificationRequest[];
extern const char kSetBadgeRequest[];
extern const char kSetBadgeReply[];
extern const char kFlashIconRequest[];
extern const char kFlashIconReply[];
extern const char kSetAsDefaultMailClientRequest[];
extern const char kOpenComposerWindowRequest[];
extern const char kShowMessageRequest[];
extern const char kNetworkTestRequest[];
// Part of the shared vocabulary; the helper neither sends nor handles it.
extern const char kNetworkTestReply[];
// Used in both directions with different arguments.
extern const char kOAuthTokenMessageRequest[];
// Part of the shared vocabulary; the helper neither sends nor handles it.
extern const char kOAuthTokenMessageReply[];
