// The native object framework: dispatch by name, the argument checks and
// their messages, the integer conversions, callbacks and context holders.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "jsbridge/js_arguments.h"
#include "jsbridge/js_callback.h"
#include "jsbridge/js_object_impl.h"
#include "jsbridge/utf.h"
#include "orvellib/exceptions.h"
#include "render_test_kit.h"

namespace {

// Methods that read their arguments as real methods do and answer with what
// they read.
class Probe : public JSObjectImpl<Probe> {
 public:
  // The keys are the names a page calls. They may differ from the C++ names, and "int" and "bool"
  // have to, being keywords.
  Probe() {
    methods_[CefString("str")] = &Probe::str;
    methods_[CefString("int")] = &Probe::integer;
    methods_[CefString("uint")] = &Probe::uinteger;
    methods_[CefString("bool")] = &Probe::boolean;
    methods_[CefString("fn")] = &Probe::fn;
    methods_[CefString("none")] = &Probe::none;
    methods_[CefString("strBool")] = &Probe::strBool;
    methods_[CefString("fnOptStr")] = &Probe::fnOptStr;
    methods_[CefString("half")] = &Probe::half;
  }
  void str(const CefV8ValueList& a, CefRefPtr<CefV8Value>& r) {
    // The reads come before end(), which checks the count. So probe.str(5, 2, 3) fails on the kind
    // of argument 0 and not on the three parameters. The result is set last, once the checks have
    // passed.
    JsArguments args(a);
    std::string s = args.string(0);
    args.end(1);
    r = CefV8Value::CreateString(utf8ToUtf16("s:" + s));
  }
  void integer(const CefV8ValueList& a, CefRefPtr<CefV8Value>& r) {
    JsArguments args(a);
    int i = args.integer(0);
    args.end(1);
    r = CefV8Value::CreateString(utf8ToUtf16("i:" + std::to_string(i)));
  }
  void uinteger(const CefV8ValueList& a, CefRefPtr<CefV8Value>& r) {
    JsArguments args(a);
    unsigned u = args.unsignedInteger(0);
    args.end(1);
    r = CefV8Value::CreateString(utf8ToUtf16("u:" + std::to_string(u)));
  }
  void boolean(const CefV8ValueList& a, CefRefPtr<CefV8Value>& r) {
    JsArguments args(a);
    bool b = args.boolean(0);
    args.end(1);
    r = CefV8Value::CreateString(b ? "b:true" : "b:false");
  }
  void fn(const CefV8ValueList& a, CefRefPtr<CefV8Value>& r) {
    JsArguments args(a);
    // Only the check matters here, so the function it returns is dropped.
    args.function(0);
    args.end(1);
    r = CefV8Value::CreateString("f");
  }
  // Nothing is read, so the count alone decides: an explicit undefined is still one parameter and
  // is refused. The result is never set, which the page sees as undefined.
  void none(const CefV8ValueList& a, CefRefPtr<CefV8Value>&) { JsArguments(a).end(0); }
  void strBool(const CefV8ValueList& a, CefRefPtr<CefV8Value>& r) {
    JsArguments args(a);
    std::string s = args.string(0);
    bool b = args.boolean(1);
    args.end(2);
    r = CefV8Value::CreateString(utf8ToUtf16(s + (b ? "+" : "-")));
  }
  void fnOptStr(const CefV8ValueList& a, CefRefPtr<CefV8Value>& r) {
    JsArguments args(a);
    args.function(0);
    // The default stands in only for an argument that is absent. One that is present must still be
    // a string, so 7 gives a kind error and not "default".
    std::string s = args.optionalString(1, "default");
    args.end(2);
    r = CefV8Value::CreateString(utf8ToUtf16(s));
  }
  // A failure after an effect: the effect stays, the result is dropped.
  void half(const CefV8ValueList&, CefRefPtr<CefV8Value>& r) {
    // Counted and answered before the throw, so that the test can tell what outlives a failure
    // from what does not.
    ++effects;
    r = CefV8Value::CreateString("lost");
    throw JSException("half done");
  }
  // Static because the tests that call through the page hold only the JavaScript object, not the
  // Probe behind it. It is shared by all Probes and outlives a test, so a test that counts must
  // reset it first.
  static int effects;

 private:
  IMPLEMENT_REFCOUNTING(Probe);
};
int Probe::effects = 0;

class Framework : public ::testing::Test {
 protected:
  Framework() : frame_(renderer_.CreateBrowser()->GetMainFrame()) {
    CefRefPtr<CefV8Context> context = frame_->GetV8Context();
    // V8 objects can only be created inside a context, hence the enter around CreateObject. The
    // exit must balance it: tests such as ContextHoldersNest start by expecting that no context is
    // entered.
    context->Enter();
    context->GetGlobal()->SetValue("probe", JSObjectImpl<Probe>::CreateObject(),
                                   V8_PROPERTY_ATTRIBUTE_NONE);
    context->Exit();
  }
  std::string eval(const std::string& code) { return renderer_.EvalString(frame_, code); }
  // Puts the code inside String(...), so it must be an expression, not a statement. A method
  // without a result reads as "undefined". The prefix tells a real Error object from some other
  // thrown value, so an expected "Error: ..." also checks the type of what was thrown.
  std::string thrown(const std::string& code) {
    return eval("(function(){ try { return String(" + code +
                "); } catch (e) {"
                " return (e instanceof Error ? 'Error: ' : 'raw: ') + e.message; } })()");
  }

  // A call and what it gives: String(result), or the message it throws.
  struct Case {
    const char* call;
    const char* expected;
  };
  // N is deduced from the array, so a table needs no separate count.
  template <size_t N>
  void checkAll(const Case (&cases)[N]) {
    // EXPECT_EQ goes on after a mismatch, so one run reports all failing rows, each with its call.
    for (const Case& c : cases) EXPECT_EQ(c.expected, thrown(c.call)) << c.call;
  }

  // Must stay declared before frame_: members are initialised in this order, and frame_ is taken
  // from a browser that renderer_ creates. On destruction frame_ is released first.
  runtime::testkit::TestRenderer renderer_;
  CefRefPtr<CefFrame> frame_;
};

TEST_F(Framework, ArgumentChecksGiveTheirMessagesInOrder) {
  const Case cases[] = {
      {"probe.str('x')", "s:x"},
      {"probe.str()", "Error: Method does not take 0 parameters."},
      {"probe.str(5)", "Error: Type of argument 0 is incorrect - expected a string."},
      {"probe.str('x', 2)", "Error: Method does not take 2 parameters."},
      // The kind of a declared position is reported before the excess count.
      {"probe.str(5, 2, 3)", "Error: Type of argument 0 is incorrect - expected a string."},
      {"probe.strBool('x', 1, 2)", "Error: Type of argument 1 is incorrect - expected an bool."},
      // A missing required argument is a count error, not a kind error.
      {"probe.strBool('x')", "Error: Method does not take 1 parameters."},
      {"probe.strBool('x', true)", "x+"},
      {"probe.fn(function(){})", "f"},
      {"probe.fn('f')", "Error: Type of argument 0 is incorrect - excpected a function reference."},
      {"probe.bool(false)", "b:false"},
      {"probe.bool(1)", "Error: Type of argument 0 is incorrect - expected an bool."},
      {"probe.bool('true')", "Error: Type of argument 0 is incorrect - expected an bool."},
      {"probe.none()", "undefined"},
      {"probe.none(undefined)", "Error: Method does not take 1 parameters."},
      {"probe.fnOptStr(function(){})", "default"},
      {"probe.fnOptStr(function(){}, 'v')", "v"},
      {"probe.fnOptStr(function(){}, 7)",
       "Error: Type of argument 1 is incorrect - expected a string."},
      {"probe.fnOptStr(function(){}, 'v', 1)", "Error: Method does not take 3 parameters."},
  };
  checkAll(cases);
}

// Two different errors meet here. A whole number that fits 32 bits, signed or unsigned, counts as
// an integer and can only be out of range: 3000000000 for int, -1 for uint. One that fits neither,
// such as 4294967296 (2^32), is refused as not being an integer at all, like 1.5 or '7'.
TEST_F(Framework, IntegerConversions) {
  const Case cases[] = {
      {"probe.int(0)", "i:0"},
      {"probe.int(2147483647)", "i:2147483647"},
      {"probe.int(-2147483648)", "i:-2147483648"},
      {"probe.int(-1)", "i:-1"},
      {"probe.int(3000000000)", "Error: Argument 0 is out of range - should be a signed integer."},
      {"probe.int(2147483648)", "Error: Argument 0 is out of range - should be a signed integer."},
      {"probe.int(4294967296)", "Error: Type of argument 0 is incorrect - expected an integer."},
      {"probe.int(1.5)", "Error: Type of argument 0 is incorrect - expected an integer."},
      {"probe.int('7')", "Error: Type of argument 0 is incorrect - expected an integer."},
      {"probe.int(true)", "Error: Type of argument 0 is incorrect - expected an integer."},
      {"probe.int(NaN)", "Error: Type of argument 0 is incorrect - expected an integer."},
      {"probe.uint(0)", "u:0"},
      {"probe.uint(2147483647)", "u:2147483647"},
      {"probe.uint(4294967295)", "u:4294967295"},
      {"probe.uint(-1)", "Error: Argument 0 is out of range - should be an unsigned integer."},
      {"probe.uint(1.5)", "Error: Type of argument 0 is incorrect - expected an integer."},
      {"probe.uint('7')", "Error: Type of argument 0 is incorrect - expected an integer."},
      {"probe.uint(4294967296)", "Error: Type of argument 0 is incorrect - expected an integer."},
  };
  checkAll(cases);
}

TEST_F(Framework, ObjectsHaveOneEnumerableFunctionPerMethodInNameOrder) {
  // Probe registers "str" first and "half" last, so the sorted list shows that the order comes
  // from the names and not from the registration.
  EXPECT_EQ("bool,fn,fnOptStr,half,int,none,str,strBool,uint", eval("Object.keys(probe).join()"));
  EXPECT_EQ("function", eval("typeof probe.str"));
  // Deleting succeeds because the functions are ordinary configurable properties. The fixture
  // builds a new page for each test, so the loss of "none" stays in this one.
  EXPECT_EQ("true", eval("delete probe.none"));
}

TEST_F(Framework, AThrownExceptionKeepsEarlierEffectsAndDropsTheResult) {
  // The counter is static and may hold calls from earlier tests.
  Probe::effects = 0;
  EXPECT_EQ("Error: half done", thrown("probe.half()"));
  EXPECT_EQ(1, Probe::effects);
}

// Methods that fail with exceptions other than JSException.
class Thrower : public JSObjectImpl<Thrower> {
 public:
  Thrower() {
    methods_[CefString("format")] = &Thrower::format;
    methods_[CefString("memory")] = &Thrower::memory;
    methods_[CefString("other")] = &Thrower::other;
  }
  void format(const CefV8ValueList&, CefRefPtr<CefV8Value>& r) {
    // Set before the throw, so the page would see "lost" if a failed call still handed over its
    // result.
    r = CefV8Value::CreateString("lost");
    throw orvellib::tstring_format_error();
  }
  void memory(const CefV8ValueList&, CefRefPtr<CefV8Value>&) { throw std::bad_alloc(); }
  // An int has no what() and does not derive from std::exception, so only a catch-all handler can
  // take it. That is why the expected message is a fixed text.
  void other(const CefV8ValueList&, CefRefPtr<CefV8Value>&) { throw 42; }

 private:
  IMPLEMENT_REFCOUNTING(Thrower);
};

// These messages carry the method's name in front, as in "memory: std::bad_alloc", while the text
// of a JSException arrives unchanged, as "half done" does above.
TEST_F(Framework, EveryOtherNativeExceptionBecomesAJavaScriptError) {
  CefRefPtr<CefV8Context> context = frame_->GetV8Context();
  context->Enter();
  context->GetGlobal()->SetValue("thrower", JSObjectImpl<Thrower>::CreateObject(),
                                 V8_PROPERTY_ATTRIBUTE_NONE);
  context->Exit();
  const Case cases[] = {
      {"thrower.format()", "Error: format: Error in formatting string."},
      {"thrower.memory()", "Error: memory: std::bad_alloc"},
      {"thrower.other()", "Error: other: unknown native exception"},
  };
  checkAll(cases);
  // The page goes on.
  EXPECT_EQ("s:x", thrown("probe.str('x')"));
}

TEST_F(Framework, ExecuteHandlesOnlyTheNamesOfItsMap) {
  // Execute is called straight from C++ here, with no script running that would have entered a
  // context. The holder keeps the page's context entered until the test ends.
  JsContextHolder page(frame_->GetV8Context());
  CefRefPtr<Probe> probe = new Probe();
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  // The return value says whether the name is known, not whether the call succeeded. An unknown
  // name gives false and leaves both outputs empty; a known one gives true even when its arguments
  // are refused, with the message in exception.
  EXPECT_FALSE(probe->Execute("nope", nullptr, {}, retval, exception));
  EXPECT_FALSE(retval.get());
  EXPECT_TRUE(exception.empty());
  EXPECT_TRUE(probe->Execute("str", nullptr, {CefV8Value::CreateString("a")}, retval, exception));
  EXPECT_EQ("s:a", retval->GetStringValue().ToString());
  EXPECT_TRUE(exception.empty());
  EXPECT_TRUE(probe->Execute("str", nullptr, {}, retval, exception));
  EXPECT_EQ("Method does not take 0 parameters.", exception.ToString());
  // retval still held "s:a" from the call before, so this also shows that a failed call clears an
  // old result.
  EXPECT_FALSE(retval.get());
}

TEST_F(Framework, EachObjectHasItsOwnNativeObject) {
  CefRefPtr<CefV8Context> context = frame_->GetV8Context();
  context->Enter();
  CefRefPtr<CefV8Value> a = JSObjectImpl<Probe>::CreateObject();
  CefRefPtr<CefV8Value> b = JSObjectImpl<Probe>::CreateObject();
  // The handler behind a function is the native object. The functions of one JavaScript object
  // share it, while a second object gets another, so state kept in a native object is not shared
  // between them.
  EXPECT_EQ(a->GetValue("str")->GetFunctionHandler().get(),
            a->GetValue("int")->GetFunctionHandler().get());
  EXPECT_NE(a->GetValue("str")->GetFunctionHandler().get(),
            b->GetValue("str")->GetFunctionHandler().get());
  context->Exit();
}

TEST_F(Framework, ContextHoldersNest) {
  CefRefPtr<CefV8Context> context = frame_->GetV8Context();
  EXPECT_FALSE(CefV8Context::InContext());
  {
    JsContextHolder outer(context);
    EXPECT_TRUE(outer.entered());
    EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(context));
    {
      // The context is already current, so this holder enters nothing, and its destructor must
      // then leave nothing.
      JsContextHolder inner(context);
      EXPECT_FALSE(inner.entered());
    }
    // The inner holder did not leave what the outer one entered.
    EXPECT_TRUE(CefV8Context::InContext());
    EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(context));
  }
  EXPECT_FALSE(CefV8Context::InContext());
}

TEST_F(Framework, CallbacksRunInTheirOwnContext) {
  CefRefPtr<CefFrame> child = renderer_.AddFrame(frame_, "http://localhost/child.html", "child");
  // Both pages define `where`, with different values, so the entries in `seen` show which page's
  // variables cb worked on.
  renderer_.Run(frame_,
                "var where = 'main'; var seen = [];"
                "function cb(x) { seen.push(where + ':' + x); return 5; }");
  renderer_.Run(child, "var where = 'child';");

  JsCallback callback;
  {
    JsContextHolder main(frame_->GetV8Context());
    // Stored while the main page's context is entered. The callback has to remember that context,
    // because the holder is gone by the time of the first call.
    callback.set(CefV8Context::GetCurrentContext()->GetGlobal()->GetValue("cb"));
  }
  EXPECT_TRUE(callback.context()->IsSame(frame_->GetV8Context()));

  // From no context, and from another frame's context: entered for the call.
  CefRefPtr<CefV8Value> result = callback.call({CefV8Value::CreateInt(1)});
  ASSERT_TRUE(result.get());
  EXPECT_EQ(5, result->GetIntValue());
  {
    JsContextHolder other(child->GetV8Context());
    callback.call({CefV8Value::CreateInt(2)});
    // The call entered the main page's context and left it again, so the child's is current as
    // before.
    EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(child->GetV8Context()));
  }
  EXPECT_FALSE(CefV8Context::InContext());
  EXPECT_EQ("main:1,main:2", eval("seen.join()"));

  // The copy has its own hold on the function: clearing the original leaves it usable. Calling an
  // empty callback does nothing and returns a null reference.
  JsCallback copy = callback;
  callback.clear();
  EXPECT_TRUE(callback.empty());
  EXPECT_FALSE(copy.empty());
  EXPECT_FALSE(callback.call({}).get());
}

TEST_F(Framework, ACallbackOfAReleasedContextIsNotCalled) {
  renderer_.Run(frame_, "var calls = 0; function cb() { ++calls; }");
  JsCallback callback;
  {
    JsContextHolder main(frame_->GetV8Context());
    callback = JsCallback(CefV8Context::GetCurrentContext()->GetGlobal()->GetValue("cb"));
  }
  // Reloading releases the context the callback was stored in, while the callback itself still
  // holds the function.
  renderer_.Reload(frame_);
  // The new page reuses the name `calls` with a string. If the old `++calls` reached it, "fresh"
  // would turn into NaN.
  renderer_.Run(frame_, "var calls = 'fresh';");
  EXPECT_FALSE(callback.call({}).get());
  EXPECT_FALSE(CefV8Context::InContext());
  EXPECT_EQ("fresh", eval("String(calls)"));
  EXPECT_TRUE(renderer_.TakeConsole().empty());
}

// Off the renderer thread every entry point of the bridge aborts, naming its
// unit and function, before it touches the engine.
TEST_F(Framework, EntryPointsAbortOffTheRendererThread) {
  // In this style the child process runs the test again from its start up to the death statement,
  // instead of going on from a fork. That suits statements that start threads, but the setup below
  // is repeated for each row.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  renderer_.Run(frame_, "function cb() {}");
  JsCallback callback;
  CefRefPtr<CefV8Value> function;
  {
    JsContextHolder main(frame_->GetV8Context());
    function = CefV8Context::GetCurrentContext()->GetGlobal()->GetValue("cb");
    // Done here, on the renderer thread, because set() is itself one of the calls that abort
    // elsewhere.
    callback.set(function);
  }
  CefRefPtr<Probe> probe = new Probe();
  struct Case {
    const char* where;  // "<file>, function <function>"
    std::function<void()> call;
  };
  const Case cases[] = {
      {"js_callback.cc, function call", [&] { callback.call({}); }},
      {"js_callback.cc, function JsCallback", [&] { JsCallback stored(function); }},
      {"js_callback.cc, function set", [&] { JsCallback().set(function); }},
      {"js_callback.cc, function enter", [&] { JsContextHolder enter(callback); }},
      {"js_object_impl.h, function CreateObject", [] { JSObjectImpl<Probe>::CreateObject(); }},
      {"js_object_impl.h, function Execute",
       [&] {
         CefRefPtr<CefV8Value> result;
         CefString exception;
         probe->Execute("none", nullptr, {}, result, exception);
       }},
  };
  for (const Case& c : cases) {
    // The new thread is what takes the call off the renderer thread. If the call returned, join()
    // would too, and the row would fail because nothing died. The pattern is a regular expression,
    // so the parentheses of the expected text are escaped.
    EXPECT_DEATH(std::thread(c.call).join(),
                 std::string(c.where) + ".*CefCurrentlyOn\\(TID_RENDERER\\)")
        << c.where;
  }
}

TEST(Utf, ConvertsBothWaysAndReplacesInvalidInput) {
  const std::string mixed = "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
  EXPECT_EQ(mixed, utf16ToUtf8(utf8ToUtf16(mixed)));
  // Counted in UTF-16 units: "Caf" 3, the accented e 1, a space 1, the euro sign 1, a space 1 and
  // the emoji 2.
  EXPECT_EQ(9u, utf8ToUtf16(mixed).length());  // the emoji is two code units
  EXPECT_EQ("", utf16ToUtf8(CefString()));
  // The cast makes this the C string case, where null counts as empty text.
  EXPECT_TRUE(utf8ToUtf16(static_cast<const char*>(nullptr)).empty());
  EXPECT_TRUE(utf8ToUtf16(std::string()).empty());
  // The byte FF never occurs in UTF-8 and becomes one U+FFFD, which is EF BF BD in UTF-8. The
  // literals are split before "b" because b is a hex digit and would be read as part of the
  // escape.
  EXPECT_EQ(
      "a\xEF\xBF\xBD"
      "b",
      utf16ToUtf8(utf8ToUtf16(std::string("a\xFF"
                                          "b"))));
  std::u16string lone = u"x";
  lone += static_cast<char16_t>(0xD800);
  EXPECT_EQ("x\xEF\xBF\xBD", utf16ToUtf8(CefString(lone)));
}

}  // namespace
