#include "functions_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace bridge_test {

CefRefPtr<CefProcessMessage> makeMessage(const char* name, const std::vector<Arg>& args) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  int index = 0;
  for (const Arg& arg : args) {
    if (arg.type == VTYPE_BOOL) list->SetBool(index, arg.flag);
    if (arg.type == VTYPE_INT) list->SetInt(index, arg.number);
    if (arg.type == VTYPE_STRING) list->SetString(index, arg.text);
    ++index;
  }
  return message;
}

std::string messageText(CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  std::string text = message->GetName().ToString() + "(";
  for (int i = 0; i < static_cast<int>(list->GetSize()); ++i) {
    if (i) text += ", ";
    CefValueType type = list->GetType(i);
    if (type == VTYPE_BOOL)
      text += list->GetBool(i) ? "true" : "false";
    else if (type == VTYPE_INT)
      text += std::to_string(list->GetInt(i));
    else if (type == VTYPE_STRING)
      text += "'" + list->GetString(i).ToString() + "'";
    else
      text += "?";
  }
  return text + ")";
}

std::vector<std::string> sentTexts(const std::vector<runtime::testkit::SentMessage>& sent) {
  std::vector<std::string> texts;
  for (const runtime::testkit::SentMessage& one : sent) {
    texts.push_back(one.target == PID_BROWSER ? messageText(one.message) : "?");
  }
  return texts;
}

void expectInFreshProcess(std::string (*body)(), const char* pattern) {
  // "threadsafe" runs the test again in a new process, rather than forking
  // this one with the state earlier tests left.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string expected = std::string("seen \\[") + pattern + "\\]";
  EXPECT_EXIT(
      {
        const std::string seen = body();
        std::fprintf(stderr, "seen [%s]\n", seen.c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), expected.c_str());
}

}  // namespace bridge_test
