// Shared pieces of the tests of `zenno_cef` and the desktop module: process
// messages built from a list of values and written out as one line, and runs
// in a fresh process for the state a render process starts with.
#pragma once

#include <string>
#include <vector>

#include "render_test_kit.h"
#include "runtime/cef_process_message.h"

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

CefRefPtr<CefProcessMessage> makeMessage(const char* name, const std::vector<Arg>& args = {});

// "Name(true, 5, 'text')".
std::string messageText(CefRefPtr<CefProcessMessage> message);
// messageText of each message sent to the browser process; any other target
// shows as "?".
std::vector<std::string> sentTexts(const std::vector<runtime::testkit::SentMessage>& sent);

// Runs `body` in a new process of this test binary, where the class-wide
// state of the objects is as a render process starts, and expects the text it
// returns to match the regular expression `pattern`.
void expectInFreshProcess(std::string (*body)(), const char* pattern);

}  // namespace bridge_test
