#include "app/appfuncs.h"

#include "core/check_version.h"
#include "orvellib/code_logger.h"
#include "orvellib/log.h"

const char kAppVersion[] = "1.0.185";

std::string AppGetWorkingDirectory() { return std::string(); }

void* AppGetMainHwnd() { return nullptr; }

void AppQuitMessageLoop() {}

bool AppIsOffScreenRenderingEnabled() { return false; }

void RealShutdown() {
  ORVELLIB_LOG(orvellib::dlog)("About to call AppQuitMessageLoop.");
  AppQuitMessageLoop();
}
