// What the core module hands to the core thread for one connection.
#pragma once

#include <string>

#include "queues/asqueue.h"

struct CoreProcessInfo {
  std::string firstText;
  std::string secondText;
  // The page's URL up to, not including, its last "/".
  std::string baseUrl;
  bool firstFlag = false;
  bool secondFlag = false;
  a_squeue_t* uiToCoreQueue = nullptr;
  a_squeue_t* coreToUiQueue = nullptr;
  // The Core's end of the signal socket pair; whoever frees the record closes it.
  int signalDescriptor = -1;
};
