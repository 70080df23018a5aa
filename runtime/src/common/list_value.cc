// CefListValue: a vector of variants with CEF's reading defaults.
#include "common/values_impl.h"

namespace runtime::common {

CefRefPtr<CefListValue> ListValueImpl::Copy() {
  CefRefPtr<ListValueImpl> copy = new ListValueImpl();
  copy->AssignValues(values_);
  return copy.get();
}

bool ListValueImpl::SetSize(size_t size) {
  if (read_only_) return false;
  // Shrinking drops the entries at the end; growing appends default-built ones.
  values_.resize(size);
  return true;
}

bool ListValueImpl::Clear() {
  if (read_only_) return false;
  values_.clear();
  return true;
}

bool ListValueImpl::Remove(int index) {
  if (read_only_ || !At(index)) return false;
  // Later entries move down by one, so an index past the removed one now names the next entry.
  values_.erase(values_.begin() + index);
  return true;
}

// The common bounds check: null for a negative index or one past the end. The pointer holds only
// until the list changes size, so callers use it at once.
const ListValueImpl::Value* ListValueImpl::At(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= values_.size()) return nullptr;
  return &values_[index];
}

bool ListValueImpl::Set(int index, Value value) {
  if (read_only_ || index < 0) return false;
  // Writing past the end grows the list: setting index 5 in a list of 2 gives size 6, with
  // default-built entries at 2 to 4.
  if (static_cast<size_t>(index) >= values_.size()) values_.resize(index + 1);
  values_[index] = std::move(value);
  return true;
}

CefValueType ListValueImpl::GetType(int index) {
  // Indexed by the variant's index(), so the order must match the order of the alternatives in
  // Value.
  static const CefValueType kTypes[] = {VTYPE_NULL, VTYPE_BOOL, VTYPE_INT, VTYPE_DOUBLE,
                                        VTYPE_STRING};
  const Value* v = At(index);
  return v ? kTypes[v->index()] : VTYPE_INVALID;
}

bool ListValueImpl::GetBool(int index) {
  const Value* v = At(index);
  // get_if matches the exact type, so an int entry of 1 reads as false here.
  const bool* b = v ? std::get_if<bool>(v) : nullptr;
  return b ? *b : false;
}

int ListValueImpl::GetInt(int index) {
  const Value* v = At(index);
  // A double is not narrowed: an entry of 2.5 reads as 0.
  const int* i = v ? std::get_if<int>(v) : nullptr;
  return i ? *i : 0;
}

double ListValueImpl::GetDouble(int index) {
  const Value* v = At(index);
  if (!v) return 0.0;
  if (const double* d = std::get_if<double>(v)) return *d;
  // Numbers widen: an int entry reads as a double, as in CEF.
  if (const int* i = std::get_if<int>(v)) return *i;
  return 0.0;
}

CefString ListValueImpl::GetString(int index) {
  const Value* v = At(index);
  const CefString* s = v ? std::get_if<CefString>(v) : nullptr;
  return s ? *s : CefString();
}

// The parameter's type picks the variant alternative that Set stores, and so which getter can read
// it back. The result is false for a read-only list or a negative index.
bool ListValueImpl::SetNull(int index) { return Set(index, std::monostate()); }
bool ListValueImpl::SetBool(int index, bool value) { return Set(index, value); }
bool ListValueImpl::SetInt(int index, int value) { return Set(index, value); }
bool ListValueImpl::SetDouble(int index, double value) { return Set(index, value); }
bool ListValueImpl::SetString(int index, const CefString& value) { return Set(index, value); }

}  // namespace runtime::common

CefRefPtr<CefListValue> CefListValue::Create() { return new runtime::common::ListValueImpl(); }
