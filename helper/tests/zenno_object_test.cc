// `_zenno` and `zenno_cef` in pages run with the helper's application object.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "helper_test_support.h"
#include "orvellib/osutil.h"

namespace {

using helper_test::PageTest;
using helper_test::pageURL;
using orvellib::osutil::joinPath;

class ZennoObjectTest : public PageTest {
 protected:
  // An installed Core of `version`, named by "core.ini".
  void installCore(const std::string& version) {
    // The Core lies outside the plug-in directory, so it can be found only by following the
    // location in "core.ini" to its "version.txt".
    std::string dir = joinPath(home_.root(), "Core-" + version);
    helper_test::writeFile(joinPath(dir, "version.txt"), version + "\n");
    helper_test::writeFile(joinPath(home_.plugin(), "core.ini"),
                           "[install]\nlocation=" + dir + "\n");
  }
};

TEST_F(ZennoObjectTest, EveryContextGetsBothObjects) {
  // The key list is compared as a whole and in order, so adding, removing or renaming a method of
  // `_zenno` changes the expected text.
  const char* probe = "typeof _zenno + ' ' + typeof zenno_cef + ' ' + Object.keys(_zenno).join()";
  const std::string expected =
      "object object checkVersion,createModule,getMemoryInfo,getWritableDirectory,installCore";
  EXPECT_EQ(expected, eval(probe));
  // A child frame has a context of its own, which must get its own pair of objects.
  CefRefPtr<CefFrame> child = renderer_->AddFrame(frame_, pageURL("/app/inner.html"));
  EXPECT_EQ(expected, eval(child, probe));
  renderer_->Run(frame_, "window.marker = _zenno;");
  // The marker set on the old window is gone after the reload, which shows that the objects found
  // are those of a new context.
  renderer_->Reload(frame_);
  EXPECT_EQ(expected, eval(probe));
  EXPECT_EQ("undefined", eval("typeof window.marker"));
}

TEST_F(ZennoObjectTest, CheckVersion) {
  installCore("1.2.9");
  // The first argument is a set of bits from 0 to 7: 1 checks the helper and 2 the Core, while 4
  // alone passes even with '9.9'. The version is matched as a prefix, so '1.2' accepts Core 1.2.9
  // and '' accepts any. With 7 and '1.2' the Core passes but helper 1.0.185 does not, so the
  // result is false.
  const helper_test::TextCase cases[] = {
      {"_zenno.checkVersion(0, '1.0')", "true"},
      {"_zenno.checkVersion(4, '9.9')", "true"},
      {"_zenno.checkVersion(2, '1.2')", "true"},
      {"_zenno.checkVersion(2, '1.3')", "false"},
      {"_zenno.checkVersion(2, '')", "true"},
      {"_zenno.checkVersion(2, 'x')", "false"},
      {"_zenno.checkVersion(1, '1.0')", "true"},
      {"_zenno.checkVersion(1, '1.0.186')", "false"},
      {"_zenno.checkVersion(3, '1')", "true"},
      {"_zenno.checkVersion(7, '1.2')", "false"},  // the helper is 1.0.185
      {"_zenno.checkVersion(8, '1.0')", "Error: Incorrect component argument."},
      {"_zenno.checkVersion(-1, '1.0')", "Error: Incorrect component argument."},
      {"_zenno.checkVersion('2', '1.0')",
       "Error: Type of argument 0 is incorrect - expected an integer."},
      {"_zenno.checkVersion(2, 1)", "Error: Type of argument 1 is incorrect - expected a string."},
      {"_zenno.checkVersion(2)", "Error: Method does not take 1 parameters."},
      {"_zenno.checkVersion(2, '1', 3)", "Error: Method does not take 3 parameters."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, call(c.input)) << c.input;
}

TEST_F(ZennoObjectTest, AFailedCoreCheckSkipsThePluginCheck) {
  // Being newer is not enough: 1.3 does not begin with the 1.0 asked for, so the Core check fails.
  // The helper, 1.0.185, would have passed.
  installCore("1.3");
  std::string before = home_.browserLog();
  EXPECT_EQ("false", call("_zenno.checkVersion(3, '1.0')"));
  // The log only grows during the call, so cutting off its earlier length leaves the lines this
  // call wrote.
  std::string lines = home_.browserLog().substr(before.size());
  EXPECT_NE(std::string::npos, lines.find("Checking core version - current version = 1.3"));
  EXPECT_EQ(std::string::npos, lines.find("\"plugin\"")) << lines;
}

TEST_F(ZennoObjectTest, MemoryAndWritableDirectory) {
  unsigned long long size = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  ASSERT_TRUE(statm);
  ASSERT_EQ(2, std::fscanf(statm, "%llu %llu", &size, &resident));
  std::fclose(statm);
  // The second field of statm counts resident pages, and the result is in KiB: 5000 pages of 4096
  // bytes give 20000. The first field is read only to reach the second.
  unsigned long long expected = resident * sysconf(_SC_PAGESIZE) / 1024;
  double reported = std::atof(call("_zenno.getMemoryInfo()").c_str());
  // Memory use changes between the two readings, so anything from half to twice the expected value
  // passes. An error text would read as 0 and fail here.
  EXPECT_GT(reported, expected * 0.5);
  EXPECT_LT(reported, expected * 2.0);
  EXPECT_EQ("true", call("Number.isInteger(_zenno.getMemoryInfo())"));
  EXPECT_EQ("Error: Method does not take 1 parameters.", call("_zenno.getMemoryInfo(1)"));

  EXPECT_EQ(home_.plugin(), call("_zenno.getWritableDirectory()"));
  EXPECT_EQ("Error: Method does not take 2 parameters.", call("_zenno.getWritableDirectory(1, 2)"));
}

TEST_F(ZennoObjectTest, CreateModuleLowersTheNameAndRefusesUnknownOnes) {
  EXPECT_EQ("Error: No such module: mail", call("_zenno.createModule('mail')"));
  EXPECT_EQ("Error: No such module: m\xC3\x84il", call("_zenno.createModule('M\xC3\x84IL')"));
  EXPECT_EQ("Error: Method does not take 0 parameters.", call("_zenno.createModule()"));
  EXPECT_EQ("Error: Type of argument 0 is incorrect - expected a string.",
            call("_zenno.createModule(1)"));
  EXPECT_EQ("Error: Method does not take 2 parameters.", call("_zenno.createModule('core', 1)"));
  // Known names in any case; every call makes a new, independent module.
  EXPECT_EQ("true", call("(function(){ var a = _zenno.createModule('Desktop'),"
                         " b = _zenno.createModule('DESKTOP'), c = _zenno.createModule('core');"
                         " return typeof a == 'object' && typeof b == 'object' && a !== b &&"
                         " typeof c == 'object' && c !== _zenno.createModule('Core'); })()"));
  // The name is logged in its lowered form, and for refused modules too, so the log shows what was
  // looked up.
  std::string log = home_.browserLog();
  EXPECT_NE(std::string::npos, log.find("Create module: desktop")) << log;
  EXPECT_NE(std::string::npos, log.find("createModule (")) << log;
  EXPECT_NE(std::string::npos, log.find("Create module: mail"));
  EXPECT_NE(std::string::npos, log.find("No such module: mail"));
  EXPECT_NE(std::string::npos, log.find("Create module: m\xC3\x84il"));
}

TEST_F(ZennoObjectTest, ExceptionsAreCatchableErrors) {
  // The message has no "Error: " in front; that prefix appears in the other tests because they
  // compare the error converted to text.
  EXPECT_EQ("Error|Incorrect component argument.",
            eval("(function(){ try { _zenno.checkVersion(9, ''); } catch (e) {"
                 " return e.constructor.name + '|' + e.message; } })()"));
}

}  // namespace
