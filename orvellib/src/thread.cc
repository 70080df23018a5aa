#include "orvellib/thread.h"

#include <cstdint>

#include "orvellib/code_logger.h"
#include "thread_name.h"

namespace orvellib {

pthread_key_t Thread_posix::tlsKey;
std::atomic<bool> Thread_posix::tlsKeyExists(false);

namespace {

pthread_once_t keyOnce = PTHREAD_ONCE_INIT;

// Linux keeps 15 bytes of a thread name plus the terminator.
constexpr size_t kSystemNameLength = 15;

}  // namespace

namespace detail {

std::string hexThreadId(pthread_t thread) {
  // By hand rather than with "%p": every log line of a foreign thread asks.
  static const char kDigits[] = "0123456789abcdef";
  uintptr_t id = static_cast<uintptr_t>(thread);
  char text[2 + 2 * sizeof id];
  char* end = text + sizeof text;
  char* p = end;
  do {
    *--p = kDigits[id & 0xf];
    id >>= 4;
  } while (id != 0);
  *--p = 'x';
  *--p = '0';
  return std::string(p, end);
}

}  // namespace detail

void Thread_posix::createKey() {
  int ret = pthread_key_create(&tlsKey, nullptr);
  if (ret != 0) ORVELLIB_ABORT(dlog)("pthread_key_create failed, error %d.", ret);
  tlsKeyExists.store(true, std::memory_order_release);
}

Thread_posix::Thread_posix(const std::string& name, bool detached)
    : startEvent_(false, false), name_(name), detached_(detached), created_(false), thread_() {
  // pthread_once makes the first creation safe even from two threads at once.
  pthread_once(&keyOnce, &Thread_posix::createKey);

  pthread_attr_t attributes;
  int ret = pthread_attr_init(&attributes);
  if (ret != 0) ORVELLIB_ABORT(dlog)("pthread_attr_init failed, error %d.", ret);
  if (detached_) {
    ret = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (ret != 0) ORVELLIB_ABORT(dlog)("pthread_attr_setdetachedstate failed, error %d.", ret);
  }
  ret = pthread_create(&thread_, &attributes, &Thread_posix::threadEntry, this);
  pthread_attr_destroy(&attributes);
  if (ret != 0) ORVELLIB_ABORT(dlog)("Unable to create thread, error %d.", ret);
  created_ = true;

  // The new thread reads its name only after start(), whose event orders
  // these writes before it.
  if (name_.empty()) name_ = detail::hexThreadId(thread_);
  pthread_setname_np(thread_, name_.substr(0, kSystemNameLength).c_str());

  ORVELLIB_LOG(dlog)("Created thread %s.", name_.c_str());
}

Thread_posix::~Thread_posix() {}

bool Thread_posix::start() {
  if (!created_) return false;
  startEvent_.set();
  return true;
}

bool Thread_posix::join() {
  int ret = pthread_join(thread_, nullptr);
  if (ret != 0) {
    ORVELLIB_LOG(dlog)("Unable to join thread %s.", name_.c_str());
    return false;
  }
  return true;
}

void Thread_posix::exit(int code) {
  ORVELLIB_LOG(dlog)("Exiting thread.");
  if (detached_) {
    // Whatever still logs on the way out (destructors unwound by pthread_exit)
    // must not read the name of the deleted object.
    pthread_setspecific(tlsKey, nullptr);
    delete this;
  }
  pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(code)));
}

std::string Thread_posix::getCurrentThreadName() {
  if (tlsKeyExists.load(std::memory_order_acquire)) {
    const Thread_posix* self = static_cast<const Thread_posix*>(pthread_getspecific(tlsKey));
    if (self != nullptr) return self->name_;
  }
  return detail::hexThreadId(pthread_self());
}

void* Thread_posix::threadEntry(void* argument) {
  Thread_posix* self = static_cast<Thread_posix*>(argument);
  pthread_setspecific(tlsKey, self);
  self->startEvent_.wait(-1);
  self->run();
  self->exit(0);
}

}  // namespace orvellib
