// CefRefPtr: counting through copies, moves, up-casts and assignments, and the
// null forms that code written for CEF uses.
#include <gtest/gtest.h>

#include <utility>

#include "runtime/cef_base.h"

namespace {

class Base : public virtual CefBase {
 public:
  explicit Base(int* deleted) : deleted_(deleted) {}
  ~Base() override { ++*deleted_; }

 private:
  int* deleted_;
};

class Derived : public Base {
 public:
  explicit Derived(int* deleted) : Base(deleted) {}
  IMPLEMENT_REFCOUNTING(Derived);
};

bool IsNull(CefRefPtr<Base> p) { return !p; }

TEST(RefPtr, CountsAndDeletesOnce) {
  int deleted = 0;
  {
    CefRefPtr<Derived> a = new Derived(&deleted);
    EXPECT_EQ(a->GetRefCt(), 1);
    CefRefPtr<Derived> b = a;
    CefRefPtr<Base> up = a;  // up-cast shares the count
    EXPECT_EQ(a->GetRefCt(), 3);
    CefRefPtr<Derived> moved = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(a->GetRefCt(), 3);
    a = a;  // self-assignment keeps the object
    moved = moved.get();
    EXPECT_EQ(a->GetRefCt(), 3);
    up = nullptr;
    moved = NULL;
    EXPECT_EQ(a->GetRefCt(), 1);
    EXPECT_EQ(deleted, 0);
  }
  EXPECT_EQ(deleted, 1);
}

TEST(RefPtr, NullForms) {
  CefRefPtr<Derived> a = NULL;
  CefRefPtr<Derived> b = nullptr;
  CefRefPtr<Derived> c;
  EXPECT_FALSE(a);
  EXPECT_TRUE(a == b && b == c && c == nullptr);
  EXPECT_TRUE(IsNull(NULL));
  EXPECT_TRUE(IsNull(nullptr));
  int deleted = 0;
  a = new Derived(&deleted);
  EXPECT_FALSE(IsNull(a));
  a = NULL;
  EXPECT_EQ(deleted, 1);
}

}  // namespace
