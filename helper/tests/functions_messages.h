// Process messages in the tests of `zenno_cef` and the desktop module: built
// from a list of values, and written out as one line for comparisons.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "cef_process_message.h"
#include "render_test_kit.h"

namespace bridge_test {

// One argument: a bool, an int or a string, by the constructor used.
struct Arg {
  Arg(bool value) : type(VTYPE_BOOL), flag(value) {}
  Arg(int value) : type(VTYPE_INT), number(value) {}
  Arg(const char* value) : type(VTYPE_STRING), text(value) {}
  CefValueType type;
  bool flag = false;
  int number = 0;
  std::string text;
};

CefRefPtr<CefProcessMessage> makeMessage(const char* name, std::initializer_list<Arg> args = {});

// "Name(true, 5, 'text')".
std::string messageText(CefRefPtr<CefProcessMessage> message);
// messageText of each message sent to the browser process; any other target
// shows as "?".
std::vector<std::string> sentTexts(const std::vector<cef_testkit::SentMessage>& sent);

}  // namespace bridge_test
