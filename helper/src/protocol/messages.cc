#include "protocol/messages.h"

const char kInstallCoreRequest[] = "Zenno.InstallCore.Request";
const char kInstallCoreReply[] = "Zenno.InstallCore.Reply";
const char kOpenDlgRequest[] = "Zenno.Dialog.Open.Request";
const char kOpenDlgReply[] = "Zenno.Dialog.Open.Reply";
const char kSaveDlgRequest[] = "Zenno.Dialog.Save.Request";
const char kSaveDlgReply[] = "Zenno.Dialog.Save.Reply";
const char kShutdownRequest[] = "Zenno.Shutdown.Request";
const char kCreateNotificationRequest[] = "Zenno.CreateNotification.Request";
const char kSetBadgeRequest[] = "Zenno.SetBadge.Request";
const char kSetBadgeReply[] = "Zenno.SetBadge.Reply";
const char kFlashIconRequest[] = "Zenno.FlashIcon.Request";
const char kFlashIconReply[] = "Zenno.FlashIcon.Reply";
const char kSetAsDefaultMailClientRequest[] = "Zenno.SetAsDefaultMailClient.Request";
const char kOpenComposerWindowRequest[] = "Zenno.OpenComposerWindow.Request";
const char kShowMessageRequest[] = "Zenno.ShowMessage.Request";
const char kNetworkTestRequest[] = "Zenno.NetworkTest.Request";
const char kNetworkTestReply[] = "Zenno.NetworkTest.Reply";
const char kOAuthTokenMessageRequest[] = "Zenno.OAuthToken.Request";
const char kOAuthTokenMessageReply[] = "Zenno.OAuthToken.Reply";
