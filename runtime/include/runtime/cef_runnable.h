// Tasks made from a function or a method and its arguments.
//
//   CefPostTask(TID_FILE, NewCefRunnableMethod(installer, &CoreInstaller::unzipCore));
//   CefPostTask(TID_RENDERER, NewCefRunnableFunction(&handleDropped, context, callback));
//
// The task keeps copies of the arguments (so a CefRefPtr argument keeps its
// object alive) and, for a method, a reference to the object, until the task
// itself is released: after it has run, on the thread it ran on.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RUNNABLE_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RUNNABLE_H_

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runtime/cef_base.h"
#include "runtime/cef_task.h"

// Runs (object->*method)(args...). T counts references (AddRef/Release).
template <class T, class Method, class... Params>
class CefRunnableMethod : public CefTask {
 public:
  CefRunnableMethod(T* object, Method method, Params... params)
      : object_(object), method_(method), params_(std::move(params)...) {}

  void Execute() override {
    std::apply([this](Params&... p) { std::invoke(method_, object_.get(), p...); }, params_);
  }

 private:
  CefRefPtr<T> object_;
  Method method_;
  std::tuple<Params...> params_;

  IMPLEMENT_REFCOUNTING(CefRunnableMethod);
};

// Runs function(args...).
template <class Function, class... Params>
class CefRunnableFunction : public CefTask {
 public:
  CefRunnableFunction(Function function, Params... params)
      : function_(function), params_(std::move(params)...) {}

  void Execute() override {
    std::apply([&](Params&... p) { function_(p...); }, params_);
  }

 private:
  Function function_;
  std::tuple<Params...> params_;

  IMPLEMENT_REFCOUNTING(CefRunnableFunction);
};

template <class T, class Method, class... Args>
CefRefPtr<CefTask> NewCefRunnableMethod(T* object, Method method, Args&&... args) {
  return new CefRunnableMethod<T, Method, std::decay_t<Args>...>(object, method,
                                                                 std::forward<Args>(args)...);
}

template <class T, class Method, class... Args>
CefRefPtr<CefTask> NewCefRunnableMethod(const CefRefPtr<T>& object, Method method, Args&&... args) {
  return NewCefRunnableMethod(object.get(), method, std::forward<Args>(args)...);
}

template <class Function, class... Args>
CefRefPtr<CefTask> NewCefRunnableFunction(Function function, Args&&... args) {
  return new CefRunnableFunction<std::decay_t<Function>, std::decay_t<Args>...>(
      function, std::forward<Args>(args)...);
}

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_RUNNABLE_H_
