// The process's table of named threads.
#include "common/named_threads.h"

#include <pthread.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/cef_task.h"

namespace runtime::common {

namespace {

struct Entry {
  std::shared_ptr<MessageLoop> loop;
  std::thread thread;  // joinable only for started threads
};

struct Registry {
  std::mutex mutex;
  Entry entries[kCefThreadCount];
  std::vector<CefThreadId> started;  // in start order
};

// Never destroyed: tasks may still be posted while static objects are torn down.
Registry& GetRegistry() {
  static Registry* registry = new Registry();
  return *registry;
}

thread_local MessageLoop* t_current_loop = nullptr;

bool ValidId(CefThreadId tid) { return tid >= 0 && tid < kCefThreadCount; }

const char* ThreadName(CefThreadId tid) {
  switch (tid) {
    case TID_UI: return "CefUI";
    case TID_FILE: return "CefFile";
    case TID_IO: return "CefIO";
    case TID_RENDERER: return "CefRenderer";
  }
  return "CefThread";
}

void ThreadMain(std::shared_ptr<MessageLoop> loop) {
  pthread_setname_np(pthread_self(), ThreadName(loop->thread_id()));
  t_current_loop = loop.get();
  loop->Run();
  loop->Shutdown();
  t_current_loop = nullptr;
}

}  // namespace

std::shared_ptr<MessageLoop> BindCurrentThread(CefThreadId tid) {
  if (!ValidId(tid) || t_current_loop) return nullptr;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.entries[tid].loop) return nullptr;
  auto loop = std::make_shared<MessageLoop>(tid);
  r.entries[tid].loop = loop;
  t_current_loop = loop.get();
  return loop;
}

void UnbindCurrentThread() {
  MessageLoop* current = t_current_loop;
  if (!current) return;
  std::shared_ptr<MessageLoop> loop;
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Entry& entry = r.entries[current->thread_id()];
    if (entry.loop.get() != current || entry.thread.joinable()) return;
    loop.swap(entry.loop);
  }
  loop->Shutdown();
  t_current_loop = nullptr;
}

bool StartThread(CefThreadId tid) {
  if (!ValidId(tid)) return false;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Entry& entry = r.entries[tid];
  if (entry.loop) return false;
  entry.loop = std::make_shared<MessageLoop>(tid);
  entry.thread = std::thread(ThreadMain, entry.loop);
  r.started.push_back(tid);
  return true;
}

void StopThread(CefThreadId tid) {
  if (!ValidId(tid)) return;
  Registry& r = GetRegistry();
  std::shared_ptr<MessageLoop> loop;
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    Entry& entry = r.entries[tid];
    if (!entry.loop) return;
    if (!entry.thread.joinable()) {
      // A bound thread: refuse new tasks; the owner still unbinds it.
      entry.loop->Shutdown();
      return;
    }
    loop.swap(entry.loop);
    thread.swap(entry.thread);
    r.started.erase(std::remove(r.started.begin(), r.started.end(), tid), r.started.end());
  }
  loop->Quit();
  thread.join();
}

void StopAllThreads() {
  for (;;) {
    CefThreadId tid;
    {
      Registry& r = GetRegistry();
      std::lock_guard<std::mutex> lock(r.mutex);
      if (r.started.empty()) return;
      tid = r.started.back();
    }
    StopThread(tid);
  }
}

std::shared_ptr<MessageLoop> GetMessageLoop(CefThreadId tid) {
  if (!ValidId(tid)) return nullptr;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.entries[tid].loop;
}

MessageLoop* CurrentMessageLoop() { return t_current_loop; }

}  // namespace runtime::common

bool CefCurrentlyOn(CefThreadId threadId) {
  runtime::common::MessageLoop* loop = runtime::common::t_current_loop;
  return loop && loop->thread_id() == threadId;
}

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  return CefPostDelayedTask(threadId, std::move(task), 0);
}

bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64 delay_ms) {
  std::shared_ptr<runtime::common::MessageLoop> loop = runtime::common::GetMessageLoop(threadId);
  return loop && loop->PostTask(std::move(task), delay_ms);
}
