// Reference counting shared by every runtime object.
//
// Objects handed across the runtime's interfaces derive (virtually) from CefBase
// and are held by CefRefPtr. Each concrete class implements the three counting
// operations itself, normally with IMPLEMENT_REFCOUNTING: the count changes
// atomically and the object deletes itself when it reaches zero.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BASE_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BASE_H_

#include <atomic>
#include <cstddef>
#include <utility>

class CefBase {
 public:
  // Adds a reference and returns the new count.
  virtual int AddRef() = 0;
  // Drops a reference, deleting the object at zero, and returns the new count.
  virtual int Release() = 0;
  // The current count.
  virtual int GetRefCt() = 0;

 protected:
  virtual ~CefBase() {}
};

// An atomic counter for implementations of CefBase.
class CefRefCount {
 public:
  CefRefCount() : refct_(0) {}
  int AddRef() { return refct_.fetch_add(1, std::memory_order_relaxed) + 1; }
  int Release() { return refct_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  int GetRefCt() { return refct_.load(std::memory_order_acquire); }

 private:
  std::atomic<int> refct_;
};

// Implements CefBase's operations in a class body.
#define IMPLEMENT_REFCOUNTING(ClassName)                \
 public:                                                \
  int AddRef() override { return refct_.AddRef(); }     \
  int Release() override {                              \
    int retval = refct_.Release();                      \
    if (retval == 0) delete this;                       \
    return retval;                                      \
  }                                                     \
  int GetRefCt() override { return refct_.GetRefCt(); } \
                                                        \
 private:                                               \
  CefRefCount refct_;

// A smart pointer that holds one reference to a CefBase-derived object.
template <class T>
class CefRefPtr {
 public:
  CefRefPtr() : ptr_(nullptr) {}
  // Also takes nullptr and NULL (one constructor only, so NULL is not ambiguous).
  CefRefPtr(T* p) : ptr_(p) {
    if (ptr_) ptr_->AddRef();
  }
  CefRefPtr(const CefRefPtr<T>& r) : ptr_(r.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  template <typename U>
  CefRefPtr(const CefRefPtr<U>& r) : ptr_(r.get()) {
    if (ptr_) ptr_->AddRef();
  }
  CefRefPtr(CefRefPtr<T>&& r) noexcept : ptr_(r.ptr_) { r.ptr_ = nullptr; }
  ~CefRefPtr() {
    if (ptr_) ptr_->Release();
  }

  T* get() const { return ptr_; }
  operator T*() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }

  CefRefPtr<T>& operator=(T* p) {
    // AddRef first, so that assigning an object to itself is safe.
    if (p) p->AddRef();
    T* old = ptr_;
    ptr_ = p;
    if (old) old->Release();
    return *this;
  }
  CefRefPtr<T>& operator=(const CefRefPtr<T>& r) { return *this = r.ptr_; }
  template <typename U>
  CefRefPtr<T>& operator=(const CefRefPtr<U>& r) {
    return *this = r.get();
  }
  CefRefPtr<T>& operator=(CefRefPtr<T>&& r) noexcept {
    if (this != &r) {
      T* old = ptr_;
      ptr_ = r.ptr_;
      r.ptr_ = nullptr;
      if (old) old->Release();
    }
    return *this;
  }

  void swap(CefRefPtr<T>& r) { std::swap(ptr_, r.ptr_); }

 private:
  T* ptr_;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_BASE_H_
