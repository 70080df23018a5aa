#include "objects/desktop_object.h"

#include <string>

#include "jsbridge/js_arguments.h"
#include "jsbridge/utf.h"
#include "messaging/senders.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "orvellib/log_text.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/osutil.h"
#include "platform/file_types.h"
#include "platform/launch.h"
#include "protocol/messages.h"

namespace {

// The object whose dialog is pending, holding one reference to it; null when
// idle.
DesktopObject* s_callbackObj = nullptr;

const char kDialogPending[] =
    "Attempt to call Desktop.openDialog while a previous open or save callback is pending.";

// Arguments that are missing or of another type read as false or "".
CefRefPtr<CefV8Value> openAnswer(CefRefPtr<CefListValue> args) {
  typedef OpenDlgReplyArgs Args;
  const int count = static_cast<int>(args->GetSize());
  if (!args->GetBool(Args::kChosen) || count <= Args::kFirstPath) return CefV8Value::CreateNull();
  CefRefPtr<CefV8Value> paths = CefV8Value::CreateArray(count - Args::kFirstPath);
  for (int i = Args::kFirstPath; i < count; ++i)
    paths->SetValue(i - Args::kFirstPath, CefV8Value::CreateString(args->GetString(i)));
  return paths;
}

CefRefPtr<CefV8Value> saveAnswer(CefRefPtr<CefListValue> args) {
  typedef SaveDlgReplyArgs Args;
  if (!args->GetBool(Args::kChosen) || args->GetSize() <= Args::kPath)
    return CefV8Value::CreateNull();
  return CefV8Value::CreateString(args->GetString(Args::kPath));
}

}  // namespace

DesktopObject::DesktopObject() {
  methods_[CefString("open")] = &DesktopObject::open;
  methods_[CefString("openDialog")] = &DesktopObject::openDialog;
  methods_[CefString("saveDialog")] = &DesktopObject::saveDialog;
}

DesktopObject::~DesktopObject() { ORVELLIB_LOG(orvellib::dlog)("Called."); }

void DesktopObject::open(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval) {
  JsArguments args(arguments);
  const std::string path = orvellib::osutil::normPath(args.string(0));
  args.end(1);
  // The test is on the normalised path, so ".." cannot climb out.
  if (!orvellib::osutil::pathIsUnder(path, orvellib::orvel_paths::getPluginDirectory())) {
    throw JSException("File path given to Desktop.open is not under the plugin directory.");
  }
  const platform::FileKind kind = platform::examineFile(path);
  if (!kind.found) throw JSException("Failed to launch document: " + path);
  if (kind.mayRun) {
    // A desktop entry or a script from a mail would run as the user: the
    // browser process asks first and opens it only with the user's consent.
    // The page learns no more than for any other file; the answer is logged
    // there.
    ORVELLIB_LOG(orvellib::dlog)
    ("%s is a file that may run (%s): the user is asked first.",
     orvellib::escapeForLog(path).c_str(), orvellib::escapeForLog(kind.contentType).c_str());
    if (!sendConfirmOpenRequest(path)) throw JSException("Failed to launch document: " + path);
  } else {
    int error = 0;
    if (!platform::openFileWithDefaultApplication(path, &error)) {
      throw JSException("Failed to launch document: " + path);
    }
  }
  retval = CefV8Value::CreateBool(true);
}

void DesktopObject::openDialog(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  CefRefPtr<CefV8Value> callback = args.function(0);
  const std::string option = args.optionalString(1);
  args.end(2);
  if (s_callbackObj) throw JSException(kDialogPending);
  beginDialog(callback);
  if (!sendOpenDialogRequest(option)) {
    abandonDialog();
    throw JSException("Desktop.openDialog could not send its request to the browser process.");
  }
}

void DesktopObject::saveDialog(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&) {
  JsArguments args(arguments);
  CefRefPtr<CefV8Value> callback = args.function(0);
  const bool flag = args.boolean(1);
  const std::string first = args.optionalString(2);
  const std::string second = args.optionalString(3);
  args.end(4);
  if (s_callbackObj) throw JSException(kDialogPending);
  beginDialog(callback);
  if (!sendSaveDialogRequest(flag, first, second)) {
    abandonDialog();
    throw JSException("Desktop.saveDialog could not send its request to the browser process.");
  }
}

void DesktopObject::beginDialog(CefRefPtr<CefV8Value> callback) {
  AddRef();
  s_callbackObj = this;
  pendingCallback_.set(callback);
}

void DesktopObject::abandonDialog() {
  pendingCallback_.clear();
  s_callbackObj = nullptr;
  Release();
}

bool DesktopObject::dialogPending() { return s_callbackObj != nullptr; }

bool DesktopObject::callOpenDialogCallback(CefRefPtr<CefProcessMessage> message) {
  return completeDialog(message, openAnswer);
}

bool DesktopObject::callSaveDialogCallback(CefRefPtr<CefProcessMessage> message) {
  return completeDialog(message, saveAnswer);
}

bool DesktopObject::completeDialog(CefRefPtr<CefProcessMessage> message,
                                   CefRefPtr<CefV8Value> (*shape)(CefRefPtr<CefListValue> args)) {
  // No dialog to answer: nothing waits for this reply.
  if (!s_callbackObj) return true;
  DesktopObject* object = s_callbackObj;
  const JsCallback& callback = object->pendingCallback_;
  // A page that has gone away still completes its dialog; its callback just
  // has no effect there.
  CefRefPtr<CefV8Context> context = callback.context();
  if (context.get() && context->IsValid()) {
    // The answer is made in the page that asked. An empty argument list reads
    // as false: a cancelled dialog, so the page can ask again.
    JsContextHolder page(context);
    callback.call({shape(message->GetArgumentList())});
  }
  object->pendingCallback_.clear();
  s_callbackObj = nullptr;
  object->Release();
  return true;
}
