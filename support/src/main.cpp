// Zenno-Support-Tool: started by the desktop for "zennosupport:" URLs.
#include "support_app_delegate.h"

int main(int argc, char** argv) {
  support::SupportAppDelegate delegate;
  return delegate.run(argc, argv);
}
