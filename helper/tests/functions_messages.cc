#include "functions_messages.h"

namespace bridge_test {

CefRefPtr<CefProcessMessage> makeMessage(const char* name, std::initializer_list<Arg> args) {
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
    if (type == VTYPE_BOOL) text += list->GetBool(i) ? "true" : "false";
    else if (type == VTYPE_INT) text += std::to_string(list->GetInt(i));
    else if (type == VTYPE_STRING) text += "'" + list->GetString(i).ToString() + "'";
    else text += "?";
  }
  return text + ")";
}

std::vector<std::string> sentTexts(const std::vector<cef_testkit::SentMessage>& sent) {
  std::vector<std::string> texts;
  for (const cef_testkit::SentMessage& one : sent) {
    texts.push_back(one.target == PID_BROWSER ? messageText(one.message) : "?");
  }
  return texts;
}

}  // namespace bridge_test
