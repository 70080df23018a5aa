/*
 * Carries the page's requests for the mail view to the browser process and brings the view's
 * events back. A request reads its arguments through JsArguments, packs them into a
 * CefProcessMessage at the positions its Args constants name, and hands it to send(), which turns
 * a failed hand-over into a JSException. Events take the opposite path: deliverEvent() calls the
 * function that listen() stored last. That function is the only state kept here, and it belongs to
 * the process rather than to a module object, so it outlives the object it was registered through.
 */
#include "objects/mail_view_object.h"

#include <string>

#include "jsbridge/js_arguments.h"
#include "jsbridge/utf.h"
#include "messaging/senders.h"
#include "protocol/messages.h"

namespace {

// One listener for the render process: the window has one reading pane.
JsCallback& listener() {
  static JsCallback callback;
  return callback;
}

void send(CefRefPtr<CefProcessMessage> message) {
  // The request methods return nothing to script, so a false result has to become an exception
  // here or the page would not learn of it.
  if (!sendToBrowser(currentBrowser(), message))
    throw JSException("The mail view could not reach the browser process.");
}

}  // namespace

MailViewObject::MailViewObject() {
  methods_[CefString("show")] = &MailViewObject::show;
  methods_[CefString("place")] = &MailViewObject::place;
  methods_[CefString("act")] = &MailViewObject::act;
  methods_[CefString("listen")] = &MailViewObject::listen;
}

void MailViewObject::show(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  const std::string html = args.string(0);
  const int limit = args.integer(1);
  args.end(2);
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kMailViewShowRequest);
  message->GetArgumentList()->SetString(MailViewShowRequestArgs::kHTML, utf8ToUtf16(html));
  message->GetArgumentList()->SetInt(MailViewShowRequestArgs::kMemoryLimit, limit);
  send(message);
}

void MailViewObject::place(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  typedef MailViewPlaceRequestArgs Args;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kMailViewPlaceRequest);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetInt(Args::kX, args.integer(0));
  list->SetInt(Args::kY, args.integer(1));
  list->SetInt(Args::kWidth, args.integer(2));
  list->SetInt(Args::kHeight, args.integer(3));
  list->SetBool(Args::kVisible, args.boolean(4));
  // Sending comes after this check, so an exception while the arguments are read leaves the
  // half-filled message unsent.
  args.end(5);
  send(message);
}

void MailViewObject::act(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  const std::string action = args.string(0);
  const std::string argument = args.optionalString(1);
  args.end(2);
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kMailViewActionRequest);
  message->GetArgumentList()->SetString(MailViewActionRequestArgs::kAction, utf8ToUtf16(action));
  // Set in every message, also when the page left the second argument out.
  message->GetArgumentList()->SetString(MailViewActionRequestArgs::kArgument,
                                        utf8ToUtf16(argument));
  send(message);
}

void MailViewObject::listen(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  CefRefPtr<CefV8Value> callback = args.function(0);
  args.end(1);
  // Reached only after both checks, so a call that throws leaves the earlier listener in place.
  listener().set(callback);
}

bool MailViewObject::deliverEvent(CefRefPtr<CefProcessMessage> message) {
  const JsCallback& callback = listener();
  CefRefPtr<CefV8Context> context = callback.context();
  // An event with no listener, or whose listener's context is gone, still counts as handled.
  if (callback.empty() || !context.get() || !context->IsValid()) return true;
  // Stays in scope until the return, so the strings are made and the callback runs while the
  // listener's context is held.
  JsContextHolder page(context);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  callback.call({CefV8Value::CreateString(args->GetString(MailViewEventRequestArgs::kEvent)),
                 CefV8Value::CreateString(args->GetString(MailViewEventRequestArgs::kDetail))});
  return true;
}
