/*
 * Turns process messages into flat lists of values and back. Slot 0 of a frame holds the browser
 * id, slot 1 the message name, and the arguments follow in order, so both directions depend on the
 * same offset of two.
 */
#include "ipc/ipc_messages.h"

#include "cef_values.h"
#include "common/values_impl.h"

namespace cef_ipc {

bool MessageToFrame(int browser_id, CefRefPtr<CefProcessMessage> message, Frame* frame) {
  if (!message) return false;
  // Built in a local and moved out at the end, so an argument that cannot travel leaves the
  // caller's frame untouched.
  Frame f{FrameType::kProcessMessage,
          {Value::Int(browser_id), Value::String(message->GetName().ToString())}};
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  for (int k = 0; args && k < static_cast<int>(args->GetSize()); ++k) {
    switch (args->GetType(k)) {
      case VTYPE_NULL: f.values.push_back(Value::Null()); break;
      case VTYPE_BOOL: f.values.push_back(Value::Bool(args->GetBool(k))); break;
      case VTYPE_INT: f.values.push_back(Value::Int(args->GetInt(k))); break;
      case VTYPE_DOUBLE: f.values.push_back(Value::Double(args->GetDouble(k))); break;
      case VTYPE_STRING: f.values.push_back(Value::String(args->GetString(k).ToString())); break;
      default: return false;
    }
  }
  *frame = std::move(f);
  return true;
}

CefRefPtr<CefProcessMessage> FrameToMessage(const Frame& frame) {
  // The name is read without a size check: the caller must pass a frame of at least two values.
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(frame.values[1].s);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  for (size_t k = 2; k < frame.values.size(); ++k) {
    const Value& a = frame.values[k];
    // Slot 2 becomes argument 0, slot 5 argument 3.
    int index = static_cast<int>(k - 2);
    switch (a.type) {
      case ValueType::kNull: args->SetNull(index); break;
      case ValueType::kBool: args->SetBool(index, a.b); break;
      case ValueType::kInt: args->SetInt(index, static_cast<int>(a.i)); break;
      case ValueType::kDouble: args->SetDouble(index, a.d); break;
      default: args->SetString(index, a.s); break;
    }
  }
  // Comes last, since the arguments above still have to be written.
  cefimpl::SetReadOnly(message);
  return message;
}

}  // namespace cef_ipc
