// Pieces of the Core host's tests: a small Core in the test's
// resources directory (the included Core) and counts of the process's
// descriptors and threads.
#pragma once

#include <string>

namespace corehost_test {

// Echoes every request back to the page, except ("flood", n), which it
// answers with n messages ("flood", "", 0 .. n-1) at once; returns once its
// incoming queue has closed. Written as the included Core of the test's
// resources directory, with the assembled reference Core's standard library
// and native modules.
// False when the build has no assembled Core to borrow them from.
bool installEchoCore(const std::string& resourcesDirectory);

int openDescriptorCount();
// The threads of the helper and of the Core it runs: those named "Zenno..."
// (the Core thread, the receive thread, and every thread the Core starts,
// which takes the name of the thread that made it). JavaScriptCore's own
// threads come and go on idle timeouts of their own, so a count of every
// thread of the process would change under load whatever the helper does.
int threadCount();

}  // namespace corehost_test
