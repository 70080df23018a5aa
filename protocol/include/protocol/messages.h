// The process messages between the render process and the browser process:
// every name, and for each message the position and type of each argument in
// its argument list. The helper, the shell and the install engine all use
// these; no name is written anywhere else.
//
// Requests are "Zenno.<subject>.Request", answers "Zenno.<subject>.Reply";
// names are compared exactly. Each message's argument struct gives the
// positions as constants and the types as `kTypes`, one letter per position:
// 's' string, 'i' int, 'b' bool; a '*' after a letter repeats that type to the
// end of the list (none or more). A receiver reads a missing argument as the
// list's default (empty string, 0, false).
#pragma once

// Render process to browser process.

// Install the Core of `kVersion` (may be empty) from `kBaseURL` (the page's URL
// up to its last "/"); answered with kInstallCoreReply.
inline constexpr char kInstallCoreRequest[] = "Zenno.InstallCore.Request";
struct InstallCoreRequestArgs {
  static constexpr char kTypes[] = "ss";
  enum : int { kBaseURL, kVersion };
};

// Show an open-file dialog; `kOption` is the page's optional argument.
inline constexpr char kOpenDlgRequest[] = "Zenno.Dialog.Open.Request";
struct OpenDlgRequestArgs {
  static constexpr char kTypes[] = "s";
  enum : int { kOption };
};

// Show a save-file dialog with the page's three arguments.
inline constexpr char kSaveDlgRequest[] = "Zenno.Dialog.Save.Request";
struct SaveDlgRequestArgs {
  static constexpr char kTypes[] = "bss";
  enum : int { kFlag, kFirst, kSecond };
};

// Desktop.open of a file that opening may run (a desktop entry, a script, a
// program): the browser process asks the user, naming the file and its type,
// and opens `kPath` with its default application only when the user agrees.
// No reply: the page's call has returned already.
inline constexpr char kConfirmOpenRequest[] = "Zenno.Desktop.ConfirmOpen.Request";
struct ConfirmOpenRequestArgs {
  static constexpr char kTypes[] = "s";
  enum : int { kPath };
};

// End the application; no arguments, no reply.
inline constexpr char kShutdownRequest[] = "Zenno.Shutdown.Request";

// A desktop notification; no reply.
inline constexpr char kCreateNotificationRequest[] = "Zenno.CreateNotification.Request";
struct CreateNotificationRequestArgs {
  static constexpr char kTypes[] = "sssiss";
  enum : int { kTitle, kSubtitle, kInformativeText, kGuid, kAccountUid, kFolder };
};

// The unread count on the launcher entry; may be answered with kSetBadgeReply.
inline constexpr char kSetBadgeRequest[] = "Zenno.SetBadge.Request";
struct SetBadgeRequestArgs {
  static constexpr char kTypes[] = "i";
  enum : int { kCount };
};

// Ask for the user's attention; may be answered with kFlashIconReply.
inline constexpr char kFlashIconRequest[] = "Zenno.FlashIcon.Request";
struct FlashIconRequestArgs {
  static constexpr char kTypes[] = "b";
  enum : int { kCritical };
};

// Become the desktop's mailto handler; no arguments, no reply.
inline constexpr char kSetAsDefaultMailClientRequest[] = "Zenno.SetAsDefaultMailClient.Request";

// This render process cannot run the Core now installed (its embedded
// interpreter was set up for another Core directory and cannot be set up
// again): the browser process replaces it with a new render process and loads
// `kURL`, the page's main frame URL, in it. No reply.
inline constexpr char kReplaceRenderProcessRequest[] = "Zenno.ReplaceRenderProcess.Request";
struct ReplaceRenderProcessRequestArgs {
  static constexpr char kTypes[] = "s";
  enum : int { kURL };
};

// The mail's own view: a second web view over the reading pane, with a web
// process of its own that has no extension (no native objects), no script and
// a memory limit. The page draws nothing of the mail itself; it reports where
// the view goes and hands it finished documents. No replies; what happens to
// the view comes back as kMailViewEventRequest.
//
// Show `kHTML` (a whole document, loaded with an opaque origin) in the view.
// `kMemoryLimit` is the view's web process limit in MiB: a view whose process
// runs with another limit is replaced by one with this limit.
inline constexpr char kMailViewShowRequest[] = "Zenno.MailView.Show.Request";
struct MailViewShowRequestArgs {
  static constexpr char kTypes[] = "si";
  enum : int { kHTML, kMemoryLimit };
};

// Where the view goes, in the page's CSS pixels from the top left of the
// window's view (the page multiplies its own zoom in); hidden when
// `kVisible` is false or the rectangle is empty.
inline constexpr char kMailViewPlaceRequest[] = "Zenno.MailView.Place.Request";
struct MailViewPlaceRequestArgs {
  static constexpr char kTypes[] = "iiiib";
  enum : int { kX, kY, kWidth, kHeight, kVisible };
};

// An action on the view: "scroll" (`kArgument` "1" a page down, "-1" a page
// up; answered with the event "scrolled"), "zoom" (the factor, "1" is 100 %),
// "find" (the text to highlight, "" clears), "print" (a file path to print
// to as PDF, "" for the print dialog), "clear" (an empty document).
inline constexpr char kMailViewActionRequest[] = "Zenno.MailView.Action.Request";
struct MailViewActionRequestArgs {
  static constexpr char kTypes[] = "ss";
  enum : int { kAction, kArgument };
};

// Browser process to render process.

inline constexpr char kInstallCoreReply[] = "Zenno.InstallCore.Reply";
struct InstallCoreReplyArgs {
  static constexpr char kTypes[] = "b";
  enum : int { kSucceeded };
};

// A choice was made (`kChosen`) and the chosen paths follow.
inline constexpr char kOpenDlgReply[] = "Zenno.Dialog.Open.Reply";
struct OpenDlgReplyArgs {
  static constexpr char kTypes[] = "bs*";
  enum : int { kChosen, kFirstPath };
};

// A choice was made (`kChosen`) and the chosen path follows.
inline constexpr char kSaveDlgReply[] = "Zenno.Dialog.Save.Reply";
struct SaveDlgReplyArgs {
  static constexpr char kTypes[] = "bs";
  enum : int { kChosen, kPath };
};

// Accepted and ignored, whatever the arguments.
inline constexpr char kSetBadgeReply[] = "Zenno.SetBadge.Reply";
inline constexpr char kFlashIconReply[] = "Zenno.FlashIcon.Reply";

// A mailto URL for the composer.
inline constexpr char kOpenComposerWindowRequest[] = "Zenno.OpenComposerWindow.Request";
struct OpenComposerWindowRequestArgs {
  static constexpr char kTypes[] = "s";
  enum : int { kURL };
};

// Three values for the page's show-message listeners.
inline constexpr char kShowMessageRequest[] = "Zenno.ShowMessage.Request";
struct ShowMessageRequestArgs {
  static constexpr char kTypes[] = "iss";
  enum : int { kNumber, kFirst, kSecond };
};

// A number for the page's network-test sender.
inline constexpr char kNetworkTestRequest[] = "Zenno.NetworkTest.Request";
struct NetworkTestRequestArgs {
  static constexpr char kTypes[] = "i";
  enum : int { kNumber };
};

// What became of the mail's view, for the page: `kEvent` "painted" (the
// document shown has loaded), "scrolled" (`kDetail` "end" when it was already
// at its end or start before the scroll, else "moved"), "gone" (its web
// process ended: `kDetail` "memory" past its limit, "crashed" otherwise),
// "printed" (`kDetail` "ok" or the error), "focused" (the user clicked into it:
// the keys it passes on to the page are the message's).
inline constexpr char kMailViewEventRequest[] = "Zenno.MailView.Event.Request";
struct MailViewEventRequestArgs {
  static constexpr char kTypes[] = "ss";
  enum : int { kEvent, kDetail };
};

// Both directions, with different arguments: the page's OAuth window title and
// URL to the browser process, four strings for the page's OAuth listener back.
inline constexpr char kOAuthTokenMessageRequest[] = "Zenno.OAuthToken.Request";
struct OAuthTokenToBrowserArgs {
  static constexpr char kTypes[] = "ss";
  enum : int { kWindowTitle, kURL };
};
struct OAuthTokenToRenderArgs {
  static constexpr char kTypes[] = "ssss";
  enum : int { kFirst, kSecond, kThird, kFourth };
};

// Part of the vocabulary, sent and handled by neither side here.
inline constexpr char kNetworkTestReply[] = "Zenno.NetworkTest.Reply";
inline constexpr char kOAuthTokenMessageReply[] = "Zenno.OAuthToken.Reply";
