// The runtime's list and message objects, for code inside the runtime that
// builds messages it received (the IPC decoder) or inspects them.
#ifndef ZENNO_RUNTIME_SRC_COMMON_VALUES_IMPL_H_
#define ZENNO_RUNTIME_SRC_COMMON_VALUES_IMPL_H_

#include <variant>
#include <vector>

#include "runtime/cef_process_message.h"
#include "runtime/cef_values.h"

namespace runtime::common {

class ListValueImpl : public CefListValue {
 public:
  // An entry: null, bool, int, double or string, in the order of VTYPE_*.
  typedef std::variant<std::monostate, bool, int, double, CefString> Value;

  explicit ListValueImpl(bool owned = false) : owned_(owned) {}

  void SetReadOnly() { read_only_ = true; }

  bool IsValid() override { return true; }
  bool IsOwned() override { return owned_; }
  bool IsReadOnly() override { return read_only_; }
  CefRefPtr<CefListValue> Copy() override;
  bool SetSize(size_t size) override;
  size_t GetSize() override { return values_.size(); }
  bool Clear() override;
  bool Remove(int index) override;
  CefValueType GetType(int index) override;
  bool GetBool(int index) override;
  int GetInt(int index) override;
  double GetDouble(int index) override;
  CefString GetString(int index) override;
  bool SetNull(int index) override;
  bool SetBool(int index, bool value) override;
  bool SetInt(int index, int value) override;
  bool SetDouble(int index, double value) override;
  bool SetString(int index, const CefString& value) override;

  const std::vector<Value>& values() const { return values_; }
  // Replaces the entries (used by Copy); ignores read-only.
  void AssignValues(const std::vector<Value>& values) { values_ = values; }

 private:
  const Value* At(int index) const;
  bool Set(int index, Value value);

  std::vector<Value> values_;
  bool owned_;
  bool read_only_ = false;

  IMPLEMENT_REFCOUNTING(ListValueImpl);
};

class ProcessMessageImpl : public CefProcessMessage {
 public:
  explicit ProcessMessageImpl(const CefString& name);

  // Makes the message and its argument list read-only, as a received message is.
  void SetReadOnly();

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return read_only_; }
  CefRefPtr<CefProcessMessage> Copy() override;
  CefString GetName() override { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() override { return arguments_.get(); }

 private:
  CefString name_;
  CefRefPtr<ListValueImpl> arguments_;
  bool read_only_ = false;

  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

// Marks a message made by CefProcessMessage::Create read-only (a receiver's view).
// Does nothing for a message of another implementation.
void SetReadOnly(const CefRefPtr<CefProcessMessage>& message);

}  // namespace runtime::common

#endif  // ZENNO_RUNTIME_SRC_COMMON_VALUES_IMPL_H_
