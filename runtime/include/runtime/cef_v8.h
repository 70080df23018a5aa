// The JavaScript binding: values, contexts and native functions.
//
// Every object here belongs to the renderer thread (TID_RENDERER): create, read
// and call values only there. References may be dropped on any thread; the last
// release of a value or a context made elsewhere is carried out later on the
// renderer thread.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_V8_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_V8_H_

#include <vector>

#include "runtime/cef_base.h"
#include "runtime/cef_string.h"
#include "runtime/cef_types.h"

class CefBrowser;
class CefFrame;
class CefV8Exception;
class CefV8Handler;
class CefV8Value;

typedef std::vector<CefRefPtr<CefV8Value>> CefV8ValueList;

extern "C" {

// Attributes of a property set with CefV8Value::SetValue (they combine).
typedef enum {
  V8_PROPERTY_ATTRIBUTE_NONE = 0,            // writable, enumerable, deletable
  V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,   // not writable
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,   // not enumerable
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2  // not deletable
} cef_v8_propertyattribute_t;

// Access control of an accessor property (accepted for compatibility; every
// accessor behaves as V8_ACCESS_CONTROL_DEFAULT).
typedef enum {
  V8_ACCESS_CONTROL_DEFAULT = 0,
  V8_ACCESS_CONTROL_ALL_CAN_READ = 1,
  V8_ACCESS_CONTROL_ALL_CAN_WRITE = 1 << 1,
  V8_ACCESS_CONTROL_PROHIBITS_OVERWRITING = 1 << 2
} cef_v8_accesscontrol_t;

}  // extern "C"

typedef cef_v8_propertyattribute_t CefV8PropertyAttribute;
typedef cef_v8_accesscontrol_t CefV8AccessControl;

// A JavaScript execution context: one global object (window) of one frame.
//
// Contexts are entered with Enter and left with Exit, in nested order; the
// thread keeps a stack of them. While a native handler runs, the context of the
// calling script is current. A context becomes invalid when its frame releases
// it: Enter then fails and evaluation or calls into it do nothing.
class CefV8Context : public virtual CefBase {
 public:
  // The innermost context of this thread: entered or calling a native handler.
  static CefRefPtr<CefV8Context> GetCurrentContext();
  // The innermost context entered with Enter (or by the runtime to run a page's
  // script, task or timer).
  static CefRefPtr<CefV8Context> GetEnteredContext();
  // Whether any context is current on this thread.
  static bool InContext();

  virtual bool IsValid() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual CefRefPtr<CefFrame> GetFrame() = 0;
  // The global object (window); an empty pointer for an invalid context.
  virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
  // Makes this context current. False for an invalid context.
  virtual bool Enter() = 0;
  // Leaves this context; false when it is not the innermost entered context.
  virtual bool Exit() = 0;
  virtual bool IsSame(CefRefPtr<CefV8Context> that) = 0;
  // Runs `code` as a script of this context. On success returns true with the
  // completion value in `retval`; a thrown exception gives false and `exception`.
  virtual bool Eval(const CefString& code, CefRefPtr<CefV8Value>& retval,
                    CefRefPtr<CefV8Exception>& exception) = 0;
};

// Native code behind functions made with CefV8Value::CreateFunction.
class CefV8Handler : public virtual CefBase {
 public:
  // Called when script calls a function of this handler. `name` is the
  // function's name, `object` the receiver (`this`; a plain call receives the
  // function's global). Returns whether the call was handled. A handled call
  // with a non-empty `exception` throws an Error with that message in the
  // calling script, else returns `retval` (empty gives `undefined`). A call
  // not handled (false) returns `undefined` and throws nothing: `retval` and
  // `exception` are ignored.
  virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                       const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                       CefString& exception) = 0;
};

// Native code behind accessor properties of objects made with
// CefV8Value::CreateObject(accessor).
class CefV8Accessor : public virtual CefBase {
 public:
  // Reads property `name` of `object`; returns whether it was handled. As for
  // CefV8Handler::Execute, `retval` and `exception` count only when handled.
  virtual bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
                   CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
  // Writes property `name` of `object`; returns whether it was handled.
  virtual bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
                   const CefRefPtr<CefV8Value> value, CefString& exception) = 0;
};

// A JavaScript exception as caught by the runtime.
class CefV8Exception : public virtual CefBase {
 public:
  // "Uncaught " followed by the exception converted to a string, as in
  // "Uncaught Error: boom" or "Uncaught ReferenceError: x is not defined".
  virtual CefString GetMessage() = 0;
  // The text of the source line where it was thrown (empty when unknown).
  virtual CefString GetSourceLine() = 0;
  // The script's file name or URL.
  virtual CefString GetScriptResourceName() = 0;
  // 1-based line, 0 when unknown.
  virtual int GetLineNumber() = 0;
  virtual int GetStartPosition() = 0;
  virtual int GetEndPosition() = 0;
  // 0-based column.
  virtual int GetStartColumn() = 0;
  virtual int GetEndColumn() = 0;
};

// A reference to a JavaScript value; it keeps the value alive while it exists.
//
// Number classes are V8's: IsInt is an integer in the signed 32-bit range other
// than -0; IsUInt an integer from 0 to 4294967295; IsDouble any number. The
// Create* functions and every operation need the renderer thread; values are
// made in the current context. Outside a context, primitives and strings can
// still be made, but CreateObject, CreateArray and CreateFunction give an
// empty pointer.
class CefV8Value : public virtual CefBase {
 public:
  static CefRefPtr<CefV8Value> CreateUndefined();
  static CefRefPtr<CefV8Value> CreateNull();
  static CefRefPtr<CefV8Value> CreateBool(bool value);
  static CefRefPtr<CefV8Value> CreateInt(int32 value);
  static CefRefPtr<CefV8Value> CreateUInt(uint32 value);
  static CefRefPtr<CefV8Value> CreateDouble(double value);
  static CefRefPtr<CefV8Value> CreateString(const CefString& value);
  // A plain object; with an accessor, SetValue(key, settings, attribute) makes
  // properties served by it.
  static CefRefPtr<CefV8Value> CreateObject(CefRefPtr<CefV8Accessor> accessor);
  // An array of `length` holes.
  static CefRefPtr<CefV8Value> CreateArray(int length);
  // A function called `name` that calls `handler`. The function holds a
  // reference to the handler until the engine collects the function.
  static CefRefPtr<CefV8Value> CreateFunction(const CefString& name,
                                              CefRefPtr<CefV8Handler> handler);

  // False once the value's context is released or the engine has shut down.
  virtual bool IsValid() = 0;
  virtual bool IsUndefined() = 0;
  virtual bool IsNull() = 0;
  virtual bool IsBool() = 0;
  virtual bool IsInt() = 0;
  virtual bool IsUInt() = 0;
  virtual bool IsDouble() = 0;
  virtual bool IsDate() = 0;
  virtual bool IsString() = 0;
  // Objects include arrays and functions.
  virtual bool IsObject() = 0;
  virtual bool IsArray() = 0;
  virtual bool IsFunction() = 0;
  // The same object, or equal primitives.
  virtual bool IsSame(CefRefPtr<CefV8Value> that) = 0;

  // The value as the type asked for: numbers convert as ToInt32/ToUint32; a
  // value of another kind gives false, 0 or the empty string.
  virtual bool GetBoolValue() = 0;
  virtual int32 GetIntValue() = 0;
  virtual uint32 GetUIntValue() = 0;
  virtual double GetDoubleValue() = 0;
  virtual CefString GetStringValue() = 0;

  // Exceptions of ExecuteFunction on this function value. By default a thrown
  // exception is kept here and reported as uncaught on the frame's console;
  // with SetRethrowException(true), a call made from inside a native handler
  // leaves it pending so that it propagates to the calling script.
  virtual bool HasException() = 0;
  virtual CefRefPtr<CefV8Exception> GetException() = 0;
  virtual bool ClearException() = 0;
  virtual bool WillRethrowExceptions() = 0;
  virtual bool SetRethrowException(bool rethrow) = 0;

  // Own properties (objects only). HasValue/DeleteValue/SetValue return false
  // for a non-object or when the engine refuses; GetValue gives an empty
  // pointer then, and `undefined` for a missing property.
  virtual bool HasValue(const CefString& key) = 0;
  virtual bool HasValue(int index) = 0;
  virtual bool DeleteValue(const CefString& key) = 0;
  virtual bool DeleteValue(int index) = 0;
  virtual CefRefPtr<CefV8Value> GetValue(const CefString& key) = 0;
  virtual CefRefPtr<CefV8Value> GetValue(int index) = 0;
  virtual bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                        CefV8PropertyAttribute attribute) = 0;
  virtual bool SetValue(int index, CefRefPtr<CefV8Value> value) = 0;
  // An accessor property served by the object's CefV8Accessor.
  virtual bool SetValue(const CefString& key, CefV8AccessControl settings,
                        CefV8PropertyAttribute attribute) = 0;
  // The enumerable property names, own and inherited, as for-in lists them
  // (integer keys ascending, then strings in insertion order).
  virtual bool GetKeys(std::vector<CefString>& keys) = 0;
  virtual int GetArrayLength() = 0;

  // Functions only.
  virtual CefString GetFunctionName() = 0;
  virtual CefRefPtr<CefV8Handler> GetFunctionHandler() = 0;
  // Calls the function with `object` as `this` (an empty pointer gives the
  // current context's global object) in the current context. Returns the result, or an empty
  // pointer when the call threw (see HasException) or could not be made.
  virtual CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                const CefV8ValueList& arguments) = 0;
  // As ExecuteFunction, entering `context` for the call (an empty `object`
  // gives that context's global object).
  virtual CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                           CefRefPtr<CefV8Value> object,
                                                           const CefV8ValueList& arguments) = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_V8_H_
