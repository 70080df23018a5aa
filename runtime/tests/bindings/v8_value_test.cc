// Values: number classes, conversions, strings, properties and arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "render_test_kit.h"
#include "v8_test_util.h"

namespace {

class V8ValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(renderer_.ok());
    frame_ = renderer_.CreateBrowser()->GetMainFrame();
    context_ = frame_->GetV8Context();
    ASSERT_TRUE(context_->Enter());
  }
  void TearDown() override { context_->Exit(); }

 public:
  CefRefPtr<CefV8Value> Eval(const std::string& code) {
    std::string error;
    CefRefPtr<CefV8Value> value = renderer_.Eval(frame_, code, &error);
    EXPECT_TRUE(value) << code << ": " << error;
    return value;
  }

 protected:
  runtime::testkit::TestRenderer renderer_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<CefV8Context> context_;
};

struct KindCase {
  const char* name;
  std::function<CefRefPtr<CefV8Value>(V8ValueTest*)> make;
  // undefined, null, bool, int, uint, double, string, object, array, function
  const char* kinds;
};

std::string Kinds(CefRefPtr<CefV8Value> v) {
  std::string out;
  for (bool b : {v->IsUndefined(), v->IsNull(), v->IsBool(), v->IsInt(), v->IsUInt(), v->IsDouble(),
                 v->IsString(), v->IsObject(), v->IsArray(), v->IsFunction()})
    out += b ? '1' : '0';
  return out;
}

TEST_F(V8ValueTest, PredicatesFollowV8NumberClasses) {
  auto eval = [](const char* code) { return [code](V8ValueTest* t) { return t->Eval(code); }; };
  const KindCase cases[] = {
      {"undefined", [](V8ValueTest*) { return CefV8Value::CreateUndefined(); }, "1000000000"},
      {"null", [](V8ValueTest*) { return CefV8Value::CreateNull(); }, "0100000000"},
      {"true", [](V8ValueTest*) { return CefV8Value::CreateBool(true); }, "0010000000"},
      {"int 7", [](V8ValueTest*) { return CefV8Value::CreateInt(7); }, "0001110000"},
      {"double 7.0", [](V8ValueTest*) { return CefV8Value::CreateDouble(7.0); }, "0001110000"},
      {"int -1", [](V8ValueTest*) { return CefV8Value::CreateInt(-1); }, "0001010000"},
      {"double -0", [](V8ValueTest*) { return CefV8Value::CreateDouble(-0.0); }, "0000010000"},
      {"double 1.5", [](V8ValueTest*) { return CefV8Value::CreateDouble(1.5); }, "0000010000"},
      {"uint 3000000000", [](V8ValueTest*) { return CefV8Value::CreateUInt(3000000000u); },
       "0000110000"},
      {"double NaN",
       [](V8ValueTest*) {
         return CefV8Value::CreateDouble(std::numeric_limits<double>::quiet_NaN());
       },
       "0000010000"},
      {"js -0", eval("-0"), "0000010000"},
      {"js 2147483647", eval("2147483647"), "0001110000"},
      {"js 2147483648", eval("2147483648"), "0000110000"},
      {"js -2147483648", eval("-2147483648"), "0001010000"},
      {"js 4294967295", eval("4294967295"), "0000110000"},
      {"js 4294967296", eval("4294967296"), "0000010000"},
      {"js 6/2", eval("6/2"), "0001110000"},
      {"js Infinity", eval("Infinity"), "0000010000"},
      {"string '7'", [](V8ValueTest*) { return CefV8Value::CreateString("7"); }, "0000001000"},
      {"object", [](V8ValueTest*) { return CefV8Value::CreateObject(nullptr); }, "0000000100"},
      {"array", [](V8ValueTest*) { return CefV8Value::CreateArray(2); }, "0000000110"},
      {"js function", eval("(function () {})"), "0000000101"},
      {"native function",
       [](V8ValueTest*) {
         return CefV8Value::CreateFunction(
             "f",
             new LambdaHandler([](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                                  CefRefPtr<CefV8Value>&, CefString&) {}));
       },
       "0000000101"},
      {"js new Boolean", eval("new Boolean(true)"), "0000000100"},
  };
  for (const KindCase& c : cases) {
    CefRefPtr<CefV8Value> v = c.make(this);
    ASSERT_TRUE(v) << c.name;
    EXPECT_TRUE(v->IsValid()) << c.name;
    EXPECT_EQ(c.kinds, Kinds(v)) << c.name;
  }
}

TEST_F(V8ValueTest, ReadsConvertNumbersAndDefaultOtherKinds) {
  struct Case {
    const char* code;
    bool b;
    int32 i;
    uint32 u;
    double d;
    const char* s;
  } cases[] = {
      {"7", false, 7, 7u, 7.0, ""},
      {"-1", false, -1, 4294967295u, -1.0, ""},
      {"1.9", false, 1, 1u, 1.9, ""},
      {"3000000000", false, -1294967296, 3000000000u, 3e9, ""},
      {"NaN", false, 0, 0u, std::nan(""), ""},
      {"true", true, 0, 0u, 0.0, ""},
      {"'12'", false, 0, 0u, 0.0, "12"},
      {"({valueOf() { throw 1; }})", false, 0, 0u, 0.0, ""},
  };
  for (const Case& c : cases) {
    CefRefPtr<CefV8Value> v = Eval(c.code);
    ASSERT_TRUE(v);
    EXPECT_EQ(c.b, v->GetBoolValue()) << c.code;
    EXPECT_EQ(c.i, v->GetIntValue()) << c.code;
    EXPECT_EQ(c.u, v->GetUIntValue()) << c.code;
    if (std::isnan(c.d))
      EXPECT_TRUE(std::isnan(v->GetDoubleValue())) << c.code;
    else
      EXPECT_DOUBLE_EQ(c.d, v->GetDoubleValue()) << c.code;
    EXPECT_EQ(c.s, v->GetStringValue().ToString()) << c.code;
  }
  EXPECT_TRUE(std::signbit(CefV8Value::CreateDouble(-0.0)->GetDoubleValue()));
}

TEST_F(V8ValueTest, StringsRoundTripThroughTheEngine) {
  CefRefPtr<CefV8Value> global = context_->GetGlobal();
  struct Case {
    const char* name;
    std::string utf8;
    const char* js_check;  // evaluated with the string in `s`
    std::string back;      // UTF-8 read back from the engine
  } cases[] = {
      {"empty", "", "s.length === 0", ""},
      {"ascii", "hello", "s === 'hello'", "hello"},
      {"two- and three-byte", "\xC3\xA9\xE2\x82\xAC", "s === '\\u00e9\\u20ac'",
       "\xC3\xA9\xE2\x82\xAC"},
      {"non-BMP", "\xF0\x9F\x98\x80", "s.length === 2 && s.codePointAt(0) === 0x1F600",
       "\xF0\x9F\x98\x80"},
      {"embedded NUL", std::string("a\0b", 3), "s.length === 3 && s.charCodeAt(1) === 0",
       std::string("a\0b", 3)},
      {"invalid byte",
       "a\xFF"
       "b",
       "s === 'a\\ufffdb'",
       "a\xEF\xBF\xBD"
       "b"},
      {"truncated sequence", "x\xE2\x82", "s === 'x\\ufffd'", "x\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    CefRefPtr<CefV8Value> s = CefV8Value::CreateString(CefString(c.utf8));
    ASSERT_TRUE(s) << c.name;
    ASSERT_TRUE(global->SetValue("s", s, V8_PROPERTY_ATTRIBUTE_NONE));
    EXPECT_TRUE(Eval(c.js_check)->GetBoolValue()) << c.name;
    EXPECT_EQ(c.back, Eval("s")->GetStringValue().ToString()) << c.name;
  }
  // A lone surrogate made by script reaches native code as one code unit and
  // becomes U+FFFD in UTF-8.
  CefString lone = Eval("'\\uD800x'")->GetStringValue();
  ASSERT_EQ(2u, lone.length());
  EXPECT_EQ(0xD800, lone.c_str()[0]);
  EXPECT_EQ("\xEF\xBF\xBDx", lone.ToString());
  // A Latin-1 string of the engine comes back intact too.
  EXPECT_EQ("caf\xC3\xA9", Eval("'caf\\xe9'")->GetStringValue().ToString());
}

TEST_F(V8ValueTest, KeysFollowTheEngineOrder) {
  CefRefPtr<CefV8Value> obj = CefV8Value::CreateObject(nullptr);
  for (const char* key : {"b", "a", "10", "2", "_z"})
    ASSERT_TRUE(obj->SetValue(key, CefV8Value::CreateInt(1), V8_PROPERTY_ATTRIBUTE_NONE));
  std::vector<CefString> keys;
  ASSERT_TRUE(obj->GetKeys(keys));
  std::vector<std::string> names;
  for (const CefString& key : keys) names.push_back(key.ToString());
  EXPECT_EQ((std::vector<std::string>{"2", "10", "b", "a", "_z"}), names);

  std::vector<CefString> none;
  EXPECT_FALSE(CefV8Value::CreateInt(3)->GetKeys(none));
}

TEST_F(V8ValueTest, PropertyAttributesReachScript) {
  CefRefPtr<CefV8Value> global = context_->GetGlobal();
  CefRefPtr<CefV8Value> obj = CefV8Value::CreateObject(nullptr);
  ASSERT_TRUE(global->SetValue("o", obj, V8_PROPERTY_ATTRIBUTE_NONE));
  struct Case {
    const char* key;
    int attribute;
    bool enumerable, writable, configurable;
  } cases[] = {
      {"plain", V8_PROPERTY_ATTRIBUTE_NONE, true, true, true},
      {"ro", V8_PROPERTY_ATTRIBUTE_READONLY, true, false, true},
      {"hidden", V8_PROPERTY_ATTRIBUTE_DONTENUM, false, true, true},
      {"fixed", V8_PROPERTY_ATTRIBUTE_DONTDELETE, true, true, false},
      {"all",
       V8_PROPERTY_ATTRIBUTE_READONLY | V8_PROPERTY_ATTRIBUTE_DONTENUM |
           V8_PROPERTY_ATTRIBUTE_DONTDELETE,
       false, false, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(obj->SetValue(c.key, CefV8Value::CreateInt(1),
                              static_cast<CefV8PropertyAttribute>(c.attribute)));
    std::string d = "Object.getOwnPropertyDescriptor(o, '" + std::string(c.key) + "')";
    EXPECT_EQ(c.enumerable, Eval(d + ".enumerable")->GetBoolValue()) << c.key;
    EXPECT_EQ(c.writable, Eval(d + ".writable")->GetBoolValue()) << c.key;
    EXPECT_EQ(c.configurable, Eval(d + ".configurable")->GetBoolValue()) << c.key;
    EXPECT_EQ(c.configurable, obj->DeleteValue(c.key)) << c.key;
    EXPECT_EQ(!c.configurable, obj->HasValue(c.key)) << c.key;
  }
}

TEST_F(V8ValueTest, PropertiesAndArraysReadAndWrite) {
  CefRefPtr<CefV8Value> obj = Eval("({x: 1, get y() { return 'why'; }})");
  EXPECT_TRUE(obj->HasValue("x"));
  EXPECT_TRUE(obj->HasValue("toString"));  // inherited
  EXPECT_FALSE(obj->HasValue("z"));
  EXPECT_EQ("why", obj->GetValue("y")->GetStringValue().ToString());
  EXPECT_TRUE(obj->GetValue("z")->IsUndefined());
  EXPECT_TRUE(obj->DeleteValue("x"));
  EXPECT_FALSE(obj->HasValue("x"));
  EXPECT_FALSE(obj->SetValue("w", nullptr, V8_PROPERTY_ATTRIBUTE_NONE));

  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(0);
  ASSERT_TRUE(array->SetValue(0, CefV8Value::CreateString("a")));
  ASSERT_TRUE(array->SetValue(2, CefV8Value::CreateInt(3)));
  EXPECT_EQ(3, array->GetArrayLength());
  EXPECT_EQ("a", array->GetValue(0)->GetStringValue().ToString());
  EXPECT_TRUE(array->GetValue(1)->IsUndefined());
  EXPECT_FALSE(array->HasValue(1));
  EXPECT_FALSE(array->SetValue(-1, CefV8Value::CreateInt(0)));
  EXPECT_EQ(0, obj->GetArrayLength());

  // Primitives have no properties.
  CefRefPtr<CefV8Value> number = CefV8Value::CreateInt(1);
  EXPECT_FALSE(number->SetValue("a", number, V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_FALSE(number->GetValue("a"));
}

TEST_F(V8ValueTest, SameComparesIdentityOfObjectsAndValueOfPrimitives) {
  CefRefPtr<CefV8Value> global = context_->GetGlobal();
  EXPECT_TRUE(global->IsSame(context_->GetGlobal()));
  EXPECT_TRUE(global->IsSame(Eval("window")));
  EXPECT_FALSE(Eval("({})")->IsSame(Eval("({})")));
  EXPECT_TRUE(CefV8Value::CreateString("ab")->IsSame(Eval("'a' + 'b'")));
  EXPECT_TRUE(CefV8Value::CreateInt(3)->IsSame(CefV8Value::CreateDouble(3.0)));
  EXPECT_FALSE(CefV8Value::CreateInt(3)->IsSame(CefV8Value::CreateString("3")));
  EXPECT_FALSE(global->IsSame(nullptr));
}

TEST_F(V8ValueTest, AccessorPropertiesCallTheAccessor) {
  class Accessor : public CefV8Accessor {
   public:
    bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
             CefRefPtr<CefV8Value>& retval, CefString& exception) override {
      (void)object;
      if (name == "bad" || name == "declined") exception = "no reading";
      retval = CefV8Value::CreateString(value_);
      return name != "declined";
    }
    bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
             const CefRefPtr<CefV8Value> value, CefString& exception) override {
      (void)name;
      (void)object;
      (void)exception;
      value_ = value->GetStringValue();
      return true;
    }
    CefString value_ = "start";
    IMPLEMENT_REFCOUNTING(Accessor);
  };
  CefRefPtr<Accessor> accessor = new Accessor;
  CefRefPtr<CefV8Value> obj = CefV8Value::CreateObject(accessor.get());
  ASSERT_TRUE(obj->SetValue("href", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE));
  ASSERT_TRUE(obj->SetValue("bad", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE));
  ASSERT_TRUE(obj->SetValue("declined", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE));
  context_->GetGlobal()->SetValue("loc", obj, V8_PROPERTY_ATTRIBUTE_NONE);
  EXPECT_EQ("start", renderer_.EvalString(frame_, "loc.href"));
  EXPECT_EQ("next", renderer_.EvalString(frame_, "loc.href = 'next'; loc.href"));
  EXPECT_EQ("next", accessor->value_.ToString());
  EXPECT_EQ("no reading", renderer_.EvalString(frame_, "try { loc.bad } catch (e) { e.message }"));
  // A read the accessor does not take is undefined, its exception ignored.
  EXPECT_EQ("undefined",
            renderer_.EvalString(frame_, "try { String(loc.declined) } catch (e) { e.message }"));
  // Only objects made with an accessor take accessor properties.
  EXPECT_FALSE(CefV8Value::CreateObject(nullptr)->SetValue("x", V8_ACCESS_CONTROL_DEFAULT,
                                                           V8_PROPERTY_ATTRIBUTE_NONE));
}

TEST_F(V8ValueTest, ObjectsArraysAndFunctionsNeedAContextPrimitivesDoNot) {
  context_->Exit();
  ASSERT_FALSE(CefV8Context::InContext());
  EXPECT_FALSE(CefV8Value::CreateObject(nullptr));
  EXPECT_FALSE(CefV8Value::CreateArray(2));
  EXPECT_FALSE(CefV8Value::CreateFunction(
      "f", new LambdaHandler([](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                                CefRefPtr<CefV8Value>&, CefString&) {})));
  ASSERT_TRUE(CefV8Value::CreateInt(3));
  EXPECT_EQ(3, CefV8Value::CreateInt(3)->GetIntValue());
  ASSERT_TRUE(CefV8Value::CreateString("s"));
  EXPECT_EQ("s", CefV8Value::CreateString("s")->GetStringValue().ToString());
  ASSERT_TRUE(context_->Enter());
  EXPECT_TRUE(CefV8Value::CreateObject(nullptr));
}

TEST(V8ValueNoEngine, CreateNeedsTheRendererEngine) {
  // No engine runs on this thread: nothing can be made.
  EXPECT_FALSE(CefV8Value::CreateInt(1));
  EXPECT_FALSE(CefV8Value::CreateString("x"));
  EXPECT_FALSE(CefV8Context::GetCurrentContext());
  EXPECT_FALSE(CefV8Context::InContext());
}

}  // namespace
