// Zenno Helper as a WebKit web process extension: the module WebKit loads
// into each web process, where the helper does what its `main` does in a
// render process of its own.
#include <dlfcn.h>
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "app/zenno_app.h"
#include "platform/directories.h"
#include "webkit/web_process/web_process.h"

namespace {

// The process is WebKit's, so the installation's directories (resources, the
// included Core) are found from this module (<prefix>/lib/zenno/web-extensions),
// as a helper in <prefix>/lib/zenno would find them.
void ChooseProgramPath() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&ChooseProgramPath), &info) || !info.dli_fname) return;
  std::string module = info.dli_fname;
  std::string directory = module.substr(0, module.find_last_of('/'));
  platform::setProgramPath(directory.substr(0, directory.find_last_of('/')) + "/helper");
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  ChooseProgramPath();
  runtime::webkit::StartWebProcess(extension, new ZennoApp());
}
