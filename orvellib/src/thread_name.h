// Names for threads that were not given one.
#pragma once

#include <pthread.h>

#include <string>

namespace orvellib {
namespace detail {

// The system thread identifier as "0x" and hexadecimal digits.
std::string hexThreadId(pthread_t thread);

}  // namespace detail
}  // namespace orvellib
