// Zenno Helper: the render process of the client. Everything happens in the
// callbacks the runtime makes on the application object.
#include "app/zenno_app.h"
#include "cef_app.h"

int main(int argc, char* argv[]) {
  CefMainArgs args(argc, argv);
  CefRefPtr<ZennoApp> app = new ZennoApp();
  return CefExecuteProcess(args, app.get(), nullptr);
}
