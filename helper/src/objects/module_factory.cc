#include "objects/module_factory.h"

#include "corehost/core_object.h"
#include "objects/desktop_object.h"
#include "objects/mail_view_object.h"

namespace {

typedef CefRefPtr<CefV8Value> (*ModuleCreator)();

struct Module {
  const char* name;
  // Null while the module is not part of the helper; the name is then unknown.
  ModuleCreator create;
};

const Module kModules[] = {
    {"core", &JSObjectImpl<CoreObject>::CreateObject},
    {"desktop", &JSObjectImpl<DesktopObject>::CreateObject},
    {"mailview", &JSObjectImpl<MailViewObject>::CreateObject},
};

}  // namespace

CefRefPtr<CefV8Value> createNamedModule(const std::string& name) {
  for (const Module& module : kModules) {
    if (name == module.name) return module.create ? module.create() : nullptr;
  }
  return nullptr;
}
