// Zenno Helper as a WebKit web process extension: the module WebKit loads
// into each web process, where the helper does what its `main` does in a
// render process of its own.
#include <dlfcn.h>
#include <stdlib.h>
#include <webkit2/webkit-web-extension.h>

#include <string>
#include <vector>

#include "app/appfuncs.h"
#include "app/zenno_app.h"
#include "platform/directories.h"
#include "webkit/web_process/web_process.h"

namespace {

// The process is WebKit's, so the installation's resources are found from
// this module (<prefix>/lib/zenno/web-extensions), as a helper beside it
// would find them.
void ChooseResourcesDirectory() {
  const char* chosen = getenv("ZENNO_RESOURCES_DIR");
  if (chosen && *chosen) return;
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&ChooseResourcesDirectory), &info) || !info.dli_fname) return;
  std::string module = info.dli_fname;
  std::string directory = module.substr(0, module.find_last_of('/'));
  std::string resources =
      platform::resourcesDirectoryFor(directory.substr(0, directory.find_last_of('/')) + "/helper");
  if (!resources.empty()) setenv("ZENNO_RESOURCES_DIR", resources.c_str(), 1);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, GVariant* user_data) {
  // The render command line the browser process chose, as a render process
  // of its own would have been started with.
  std::vector<std::string> args;
  GVariant* argv = user_data && g_variant_is_of_type(user_data, G_VARIANT_TYPE_VARDICT)
                       ? g_variant_lookup_value(user_data, "args", G_VARIANT_TYPE_STRING_ARRAY)
                       : nullptr;
  if (argv) {
    gsize count = 0;
    const gchar** strings = g_variant_get_strv(argv, &count);
    for (gsize i = 0; i < count; ++i) args.push_back(strings[i]);
    g_free(strings);
    g_variant_unref(argv);
  }
  if (args.empty()) args.push_back("Zenno Helper");
  ChooseResourcesDirectory();
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  AppInitCommandLine(static_cast<int>(pointers.size()), pointers.data());
  cefwk::StartWebProcess(extension, user_data, new ZennoApp());
}
