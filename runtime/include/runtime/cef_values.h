// Lists of simple values, the arguments of process messages.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_VALUES_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_VALUES_H_

#include <cstddef>

#include "runtime/cef_base.h"
#include "runtime/cef_string.h"
#include "runtime/cef_types.h"

// A list indexed from 0 whose entries are null, bool, int, double or string.
//
// Reading an index that is outside the list or holds another type gives the
// default of the type asked for: false, 0, 0.0 or the empty string (an int
// entry reads as a double through GetDouble). Setting an index past the end
// grows the list, filling the gap with nulls. A read-only list (the arguments of
// a received message) refuses every change. Lists are used from one thread at a
// time.
class CefListValue : public virtual CefBase {
 public:
  // A new empty, writable list.
  static CefRefPtr<CefListValue> Create();

  // Whether the list can be used (always, for lists of this runtime).
  virtual bool IsValid() = 0;
  // Whether the list belongs to a message rather than standing alone.
  virtual bool IsOwned() = 0;
  virtual bool IsReadOnly() = 0;
  // A writable, independent copy.
  virtual CefRefPtr<CefListValue> Copy() = 0;

  // Grows (with nulls) or shrinks the list to `size` entries.
  virtual bool SetSize(size_t size) = 0;
  virtual size_t GetSize() = 0;
  virtual bool Clear() = 0;
  // Removes the entry at `index`, moving later entries down.
  virtual bool Remove(int index) = 0;

  virtual CefValueType GetType(int index) = 0;
  virtual bool GetBool(int index) = 0;
  virtual int GetInt(int index) = 0;
  virtual double GetDouble(int index) = 0;
  virtual CefString GetString(int index) = 0;

  // Each returns false, changing nothing, for a negative index or a read-only list.
  virtual bool SetNull(int index) = 0;
  virtual bool SetBool(int index, bool value) = 0;
  virtual bool SetInt(int index, int value) = 0;
  virtual bool SetDouble(int index, double value) = 0;
  virtual bool SetString(int index, const CefString& value) = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_VALUES_H_
