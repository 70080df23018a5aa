// Apart from the scheme's registration, which every process makes: only the
// process that serves the scheme needs the browser runtime's factory registry.
#include "scheme/zenno_scheme.h"
#include "scheme/zenno_scheme_handler.h"

void RegisterCustomSchemeHandlerFactories() {
  CefRegisterSchemeHandlerFactory("zenno", "", new ZennoSchemeHandlerFactory());
}
