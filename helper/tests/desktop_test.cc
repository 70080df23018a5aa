// The desktop module: opening files of the plug-in directory, and the one
// pending open or save dialog of the render process with both reply shapes.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "functions_test_support.h"
#include "helper_test_support.h"
#include "objects/desktop_object.h"
#include "orvellib/osutil.h"

namespace {

using bridge_test::Arg;
using bridge_test::makeMessage;
using bridge_test::sentTexts;
using helper_test::PageTest;
using helper_test::pageURL;
using helper_test::readFile;
using helper_test::writeFile;
using orvellib::osutil::joinPath;

// The text names openDialog even when saveDialog was refused. It starts with "Error: " because
// that is how the tests render a thrown exception.
const char kPending[] =
    "Error: Attempt to call Desktop.openDialog while a previous open or save callback is pending.";

// answer() puts an array in brackets with bars between its items and turns anything else into
// plain text. This lets got tell a one-path array, "[/a]", from the string "/a" and from "null".
class DesktopTest : public PageTest {
 protected:
  DesktopTest() {
    renderer_->Run(frame_,
                   "var desktop = _zenno.createModule('desktop'), got = [];"
                   "function answer(value) {"
                   "  got.push(Array.isArray(value) ? '[' + value.join('|') + ']' : String(value));"
                   "}");
  }
  // Calls the completion directly, so the message's name does not matter, and without arguments
  // the callback gets null. It runs before the base class is torn down, while the page the
  // callback belongs to still exists.
  ~DesktopTest() override {
    // The pending dialog is process-wide; the next test must start idle.
    if (DesktopObject::dialogPending()) DesktopObject::callOpenDialogCallback(makeMessage("x"));
  }
  // Taking the messages also removes them, so each check sees only what was sent since the
  // previous one.
  std::vector<std::string> sent() { return sentTexts(renderer_->TakeSentMessages()); }
  bool reply(CefRefPtr<CefFrame> frame, const char* name, const std::vector<Arg>& args) {
    return renderer_->Deliver(frame->GetBrowser(), makeMessage(name, args));
  }
  bool openReply(const std::vector<Arg>& args) {
    return reply(frame_, "Zenno.Dialog.Open.Reply", args);
  }
  bool saveReply(const std::vector<Arg>& args) {
    return reply(frame_, "Zenno.Dialog.Save.Reply", args);
  }
};

TEST_F(DesktopTest, ArgumentChecks) {
  // The counts fix the signatures: openDialog takes one or two arguments and saveDialog two to
  // four.
  const helper_test::TextCase cases[] = {
      {"Object.keys(desktop).join()", "open,openDialog,saveDialog"},
      {"desktop.open()", "Error: Method does not take 0 parameters."},
      {"desktop.open(1)", "Error: Type of argument 0 is incorrect - expected a string."},
      {"desktop.open('a', 'b')", "Error: Method does not take 2 parameters."},
      {"desktop.openDialog()", "Error: Method does not take 0 parameters."},
      {"desktop.openDialog('f')",
       "Error: Type of argument 0 is incorrect - excpected a function reference."},
      {"desktop.openDialog(answer, 1)",
       "Error: Type of argument 1 is incorrect - expected a string."},
      {"desktop.openDialog(answer, 'x', 1)", "Error: Method does not take 3 parameters."},
      {"desktop.saveDialog(answer)", "Error: Method does not take 1 parameters."},
      {"desktop.saveDialog(answer, 'yes')",
       "Error: Type of argument 1 is incorrect - expected an bool."},
      {"desktop.saveDialog(answer, true, 'a', 2)",
       "Error: Type of argument 3 is incorrect - expected a string."},
      {"desktop.saveDialog(answer, true, 'a', 'b', 'c')",
       "Error: Method does not take 5 parameters."},
  };
  for (const helper_test::TextCase& c : cases) EXPECT_EQ(c.expected, call(c.input)) << c.input;
  // A refused call must have no effect. A request sent here would bring up a dialog nobody waits
  // for, and a pending state left behind would block every later dialog of the process.
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(DesktopObject::dialogPending());
}

TEST_F(DesktopTest, OpenRefusesPathsOutsideThePluginDirectory) {
  const std::string plugin = home_.plugin();
  // The check has to work on the resolved path and on whole names. "/a/../../x.txt" starts inside
  // the directory but ends up beside it, and "-sibling" shares the directory's text as a prefix
  // without being in it.
  const std::string outside[] = {
      "/etc/passwd",
      plugin + "/../Plugin-other/x.txt",
      plugin + "/a/../../x.txt",
      plugin + "-sibling/x.txt",
      "Plugin/x.txt",  // relative
      "",
  };
  for (const std::string& path : outside) {
    EXPECT_EQ("Error: File path given to Desktop.open is not under the plugin directory.",
              call("desktop.open('" + path + "')"))
        << path;
  }
  // Under it, but nothing there to open.
  const std::string missing = plugin + "/sub/./missing.txt";
  // This path passes the directory check, so the error comes from the launch. It shows the
  // resolved form: "/sub/./missing.txt" has become "/sub/missing.txt".
  EXPECT_EQ("Error: Failed to launch document: " + plugin + "/sub/missing.txt",
            call("desktop.open('" + missing + "')"));
}

TEST_F(DesktopTest, OneDialogAtATimeAcrossPages) {
  // A second browser in the same renderer, so both pages share the one dialog state while each has
  // its own got and answer.
  CefRefPtr<CefBrowser> other = renderer_->CreateBrowser(pageURL("/app/other.html"));
  CefRefPtr<CefFrame> otherFrame = other->GetMainFrame();
  renderer_->Run(otherFrame,
                 "var got = [];"
                 "var desktop = _zenno.createModule('desktop');"
                 "function answer(value) { got.push(String(value)); }");

  EXPECT_EQ("undefined", call("desktop.openDialog(answer)"));
  // The filter that was left out goes over as an empty string.
  EXPECT_EQ(std::vector<std::string>{"Zenno.Dialog.Open.Request('')"}, sent());
  EXPECT_TRUE(DesktopObject::dialogPending());
  // Pending for the whole process: the other page and this one are refused.
  EXPECT_EQ(kPending, eval(otherFrame,
                           "(function(){ try { desktop.saveDialog(answer, true); }"
                           " catch (e) { return 'Error: ' + e.message; } })()"));
  // A newly created module is refused as well, so the pending state does not belong to the object
  // that opened the dialog.
  EXPECT_EQ(kPending, call("_zenno.createModule('desktop').openDialog(answer, 'x')"));
  EXPECT_TRUE(sent().empty());

  // The answer is an array of the page that asked.
  EXPECT_TRUE(openReply({true, "/home/u/a.eml", "/home/u/b c.eml", "/\xC3\xA9"}));
  EXPECT_EQ("[/home/u/a.eml|/home/u/b c.eml|/\xC3\xA9]", eval("got.join()"));
  EXPECT_FALSE(DesktopObject::dialogPending());

  // Idle again: the other page may ask now, with all its options.
  EXPECT_EQ("undefined",
            eval(otherFrame, "String(desktop.saveDialog(answer, true, 'a.eml', 'x'))"));
  EXPECT_EQ(std::vector<std::string>{"Zenno.Dialog.Save.Request(true, 'a.eml', 'x')"}, sent());
  EXPECT_TRUE(reply(otherFrame, "Zenno.Dialog.Save.Reply", {true, "/tmp/saved.eml"}));
  EXPECT_EQ("/tmp/saved.eml", eval(otherFrame, "got.join()"));
  // The first page's list is as before: the second answer went only to the page that had asked for
  // it.
  EXPECT_EQ("[/home/u/a.eml|/home/u/b c.eml|/\xC3\xA9]", eval("got.join()"));
}

TEST_F(DesktopTest, ADialogRequestThatCannotBeSentThrowsAndLeavesNothingPending) {
  renderer_->FailSends(true);
  const helper_test::TextCase cases[] = {
      {"desktop.openDialog(answer, 'Open')",
       "Error: Desktop.openDialog could not send its request to the browser process."},
      {"desktop.saveDialog(answer, true, 'a.txt')",
       "Error: Desktop.saveDialog could not send its request to the browser process."},
  };
  for (const helper_test::TextCase& c : cases) {
    EXPECT_EQ(c.expected, call(c.input)) << c.input;
    // The state has to be undone for each failed send. If the first case left it set, the second
    // would throw the pending error instead of its own.
    EXPECT_FALSE(DesktopObject::dialogPending()) << c.input;
  }
  renderer_->FailSends(false);
  EXPECT_TRUE(sent().empty());
  EXPECT_NE(
      std::string::npos,
      home_.browserLog().find("Could not send Zenno.Dialog.Open.Request to the browser process."));
  // The next dialog goes out and is answered.
  EXPECT_EQ("undefined", call("desktop.openDialog(answer)"));
  EXPECT_EQ(std::vector<std::string>{"Zenno.Dialog.Open.Request('')"}, sent());
  EXPECT_TRUE(openReply({true, "/a"}));
  EXPECT_EQ("[/a]", eval("got.join()"));
}

TEST_F(DesktopTest, ReplyShapes) {
  struct Case {
    const char* request;
    bool open;  // which reply answers it: either completes any dialog
    std::vector<Arg> args;
    const char* answer;
  };
  // The kind of reply decides the shape, not the kind of request: for {true, "/x", "/y"} an open
  // reply gives the array [/x|/y] and a save reply only the first path, /x. The callback gets null
  // when the flag is false, missing or not a bool, and when no path follows it.
  const Case cases[] = {
      {"desktop.openDialog(answer, '*.eml')", true, {true, "/a"}, "[/a]"},
      {"desktop.openDialog(answer)", true, {true}, "null"},
      {"desktop.openDialog(answer)", true, {false, "/ignored"}, "null"},
      {"desktop.openDialog(answer)", true, {}, "null"},
      {"desktop.openDialog(answer)", true, {"yes", "/a"}, "null"},  // not a bool: false
      {"desktop.saveDialog(answer, false)", false, {true, "/s"}, "/s"},
      {"desktop.saveDialog(answer, false)", false, {true}, "null"},
      {"desktop.saveDialog(answer, false)", false, {false, "/s"}, "null"},
      {"desktop.saveDialog(answer, false)", false, {}, "null"},
      {"desktop.saveDialog(answer, false)", true, {true, "/x", "/y"}, "[/x|/y]"},
      {"desktop.openDialog(answer)", false, {true, "/x", "/y"}, "/x"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, since got.join() would otherwise include the earlier answers.
    renderer_->Run(frame_, "got = [];");
    ASSERT_EQ("undefined", call(c.request));
    CefRefPtr<CefProcessMessage> message =
        makeMessage(c.open ? "Zenno.Dialog.Open.Reply" : "Zenno.Dialog.Save.Reply", c.args);
    EXPECT_TRUE(renderer_->Deliver(browser_, message));
    EXPECT_EQ(c.answer, eval("got.join()"))
        << c.request << " " << bridge_test::messageText(message);
    // A cancelled or malformed reply completes the dialog too; otherwise the next case's request
    // would be refused.
    EXPECT_FALSE(DesktopObject::dialogPending());
  }
}

TEST_F(DesktopTest, TheDialogIsPendingUntilItsCallbackReturns) {
  renderer_->Run(frame_,
                 "desktop.openDialog(function (paths) {"
                 "  try { desktop.openDialog(answer); got.push('accepted'); }"
                 "  catch (e) { got.push(e.message); }"
                 "});");
  // The reply runs the callback while the dialog still counts as pending, so the openDialog inside
  // it is refused. The page can ask again only after its callback has returned.
  EXPECT_TRUE(openReply({true, "/a"}));
  // Drops the seven characters of "Error: ", because the callback records the bare message.
  EXPECT_EQ(std::string(kPending).substr(7), eval("got.join()"));
  EXPECT_FALSE(DesktopObject::dialogPending());
  // One request in all: the one made inside the callback never went out.
  EXPECT_EQ(std::vector<std::string>{"Zenno.Dialog.Open.Request('')"}, sent());
}

TEST_F(DesktopTest, AReplyWithNoDialogPendingIsIgnored) {
  // The message still counts as handled when no dialog waits for it; it just reaches no callback.
  EXPECT_TRUE(openReply({true, "/a"}));
  EXPECT_TRUE(saveReply({true, "/a"}));
  EXPECT_EQ("", eval("got.join()"));
  EXPECT_FALSE(DesktopObject::dialogPending());
}

TEST_F(DesktopTest, ThePendingModuleOutlivesThePagesHold) {
  // The function keeps no reference to the module it creates, so once it returns only the pending
  // dialog can keep the object alive through the garbage collection.
  renderer_->Run(frame_,
                 "(function () { _zenno.createModule('desktop').openDialog(answer); })();"
                 "");
  renderer_->CollectGarbage();
  EXPECT_EQ(std::string::npos, home_.browserLog().find("~DesktopObject"));
  EXPECT_TRUE(openReply({true, "/kept"}));
  EXPECT_EQ("[/kept]", eval("got.join()"));
  renderer_->CollectGarbage();
  EXPECT_NE(std::string::npos, home_.browserLog().find("Called."));
}

TEST_F(DesktopTest, APageThatWentAwayStillCompletesItsDialog) {
  // The dialog is asked for by an inner frame, which can be removed while the main page lives on
  // and tries again.
  CefRefPtr<CefFrame> inner = renderer_->AddFrame(frame_, pageURL("/app/inner.html"));
  renderer_->Run(inner, "_zenno.createModule('desktop').openDialog(function () {});");
  renderer_->RemoveFrame(inner);
  renderer_->CollectGarbage();
  // The callback's page is gone, but the reply must still clear the pending state, or no page of
  // this process could open a dialog again.
  EXPECT_TRUE(openReply({true, "/a"}));
  // Accepted, so the state was cleared. This dialog stays open and is completed by the fixture's
  // destructor.
  EXPECT_EQ("undefined", call("desktop.openDialog(answer)"));
}

// Opening a file with a handler of the test's own: a desktop file that
// records the path it was given. In a process of its own, so the desktop's
// application database is read with this test's configuration.
std::string openThroughTheDefaultApplication() {
  helper_test::SavedStdio stdio;
  helper_test::TempHome home;
  const std::string root = home.root();
  // Set before the renderer exists and anything is opened, so the lookup of default applications
  // finds the mimeapps.list written below.
  setenv("XDG_CONFIG_HOME", joinPath(root, "config").c_str(), 1);
  const std::string record = joinPath(root, "opened.txt");
  const std::string script = joinPath(root, "record.sh");
  // The quotes around $1 keep a path with a space in one piece, and each call appends one line to
  // the record.
  writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + record + "\n");
  chmod(script.c_str(), 0755);
  // The entry offers the script for text/plain, and %f stands for the path of a single file. It
  // takes the list below as well to make it the default.
  writeFile(joinPath(root, "data/applications/zenno-test-recorder.desktop"),
            "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script +
                " %f\nMimeType=text/plain;\nNoDisplay=true\n");
  writeFile(joinPath(root, "config/mimeapps.list"),
            "[Default Applications]\ntext/plain=zenno-test-recorder.desktop\n");
  // The space in the name tests that the path reaches the handler as one argument.
  const std::string file = joinPath(home.plugin(), "notes/read me.txt");
  writeFile(file, "hello\n");

  runtime::testkit::TestRenderer renderer(new ZennoApp());
  CefRefPtr<CefFrame> frame = renderer.CreateBrowser(pageURL("/app/index.html"))->GetMainFrame();
  // The request contains "/./", while the record is compared with the plain path, so the handler
  // must be given the resolved one.
  const std::string result =
      renderer.EvalString(frame, "String(_zenno.createModule('desktop').open('" + home.plugin() +
                                     "/notes/./read me.txt'))");
  // The handler runs on its own; give it a moment.
  for (int i = 0; i < 100 && readFile(record).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Gives the script's result, the first recorded line and whether the record starts with the
  // exact path. If the handler never ran, the line is empty and the last word is "other", so the
  // test fails with a readable text.
  return result + " " + readFile(record).substr(0, readFile(record).find('\n')) +
         (readFile(record).find(file) == 0 ? " same" : " other");
}

TEST(DesktopOpen, HandsTheFileToItsDefaultApplication) {
  // The expected text is a pattern, because the temporary directory's name differs from run to
  // run; the word "same" covers the part that .* leaves open.
  bridge_test::expectInFreshProcess(openThroughTheDefaultApplication,
                                    "true .*/notes/read me\\.txt same");
}

}  // namespace
