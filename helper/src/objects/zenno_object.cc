#include "objects/zenno_object.h"

#include <string>

#include "corelocation/version.h"
#include "coreversion/check_version.h"
#include "install/renderer_install.h"
#include "jsbridge/js_arguments.h"
#include "jsbridge/utf.h"
#include "objects/module_factory.h"
#include "objects/resident_memory.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"
#include "orvellib/log_text.h"
#include "orvellib/orvel_paths.h"
#include "orvellib/tstring.h"
#include "runtime/cef_frame.h"

namespace {

enum Component : unsigned int {
  kComponentPlugin = 1,
  kComponentCore = 2,
  kComponentCount = 8,  // the first value with no meaning
};

// Lower case in the POSIX locale: only A to Z change.
std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

ZennoObject::ZennoObject() {
  methods_[CefString("checkVersion")] = &ZennoObject::checkVersion;
  methods_[CefString("getMemoryInfo")] = &ZennoObject::getMemoryInfo;
  methods_[CefString("getWritableDirectory")] = &ZennoObject::getWritableDirectory;
  methods_[CefString("installCore")] = &ZennoObject::installCore;
  methods_[CefString("createModule")] = &ZennoObject::createModule;
}

void ZennoObject::checkVersion(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval) {
  JsArguments args(arguments);
  unsigned int component = static_cast<unsigned int>(args.integer(0));
  std::string version = args.string(1);
  args.end(2);
  if (component >= kComponentCount) throw JSException("Incorrect component argument.");
  bool answer = true;
  if (component & kComponentCore) answer = zenno::checkCoreVersion(version);
  if ((component & kComponentPlugin) && answer) answer = zenno::checkPluginVersion(version);
  retval = CefV8Value::CreateBool(answer);
}

void ZennoObject::getMemoryInfo(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval) {
  JsArguments(arguments).end(0);
  retval = CefV8Value::CreateUInt(residentMemoryKiB());
}

void ZennoObject::getWritableDirectory(const CefV8ValueList& arguments,
                                       CefRefPtr<CefV8Value>& retval) {
  JsArguments(arguments).end(0);
  retval = CefV8Value::CreateString(utf8ToUtf16(orvellib::orvel_paths::getPluginDirectory()));
}

void ZennoObject::installCore(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval) {
  JsArguments args(arguments);
  CefRefPtr<CefV8Value> callback = args.function(0);
  std::string version = args.optionalString(1);
  args.end(2);
  zenno::Version parsed;
  if (!parsed.parse(version)) {
    throw JSException(orvellib::formattstringA("Invalid version requested: %s", version.c_str()));
  }
  std::string url;
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  if (context.get() && context->GetFrame().get()) url = utf16ToUtf8(context->GetFrame()->GetURL());
  retval = CefV8Value::CreateBool(rendererInstallCore(installBaseURL(url), version, callback));
}

void ZennoObject::createModule(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval) {
  JsArguments args(arguments);
  std::string name = lowerAscii(args.string(0));
  args.end(1);
  ORVELLIB_LOG(orvellib::dlog)("Create module: %s", orvellib::escapeForLog(name).c_str());
  retval = createNamedModule(name);
  if (!retval.get()) {
    std::string message = orvellib::formattstringA("No such module: %s", name.c_str());
    ORVELLIB_LOG(orvellib::dlog)("%s", orvellib::escapeForLog(message).c_str());
    throw JSException(message);
  }
}

std::string installBaseURL(const std::string& url) {
  std::string::size_type slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(0, slash);
}
