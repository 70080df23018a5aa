// Getting the Core ready while the first page loads: the interpreter started
// and the Core's modules imported (its startup module's `preload`) on a
// thread of its own, so that the page's first `startup` meets a warm
// interpreter instead of spending the first tenth of a second or more on it.
// Whatever fails here is left for that `startup` to meet and report.
//
// Only when the client asks for it (zenno-shell --preload-core): the
// interpreter can be started once per process, so it is then the Core's of
// the process's start, and a page that installs another Core before its
// first `startup` needs a new process to run it.
#pragma once

// Whether the process was asked to prepare the Core (ZENNO_PRELOAD_CORE=1).
bool coreWantedAtOnce();

// Starts the preparation once per process; later calls do nothing. Does
// nothing without a Core directory or a startup script.
void preloadCoreInBackground();
