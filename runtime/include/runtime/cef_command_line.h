// A process command line: program, switches ("--name" or "--name=value") and
// arguments.
#ifndef ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_COMMAND_LINE_H_
#define ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_COMMAND_LINE_H_

#include <map>
#include <vector>

#include "runtime/cef_base.h"
#include "runtime/cef_string.h"

class CefCommandLine : public virtual CefBase {
 public:
  typedef std::vector<CefString> ArgumentList;
  typedef std::map<CefString, CefString> SwitchMap;

  // A new, empty command line.
  static CefRefPtr<CefCommandLine> CreateCommandLine();
  // The command line this process was started with (read only); filled by
  // CefExecuteProcess, empty before.
  static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  virtual CefRefPtr<CefCommandLine> Copy() = 0;

  // Replaces the contents with argv: argv[0] is the program; words that start
  // with "--" or "-" are switches (names are kept in lower case) up to a lone
  // "--", after which every word is an argument.
  virtual void InitFromArgv(int argc, const char* const* argv) = 0;
  // Splits on spaces, with double quotes grouping words.
  virtual void InitFromString(const CefString& command_line) = 0;
  virtual void Reset() = 0;

  virtual void GetArgv(std::vector<CefString>& argv) = 0;
  virtual CefString GetCommandLineString() = 0;
  virtual CefString GetProgram() = 0;
  virtual void SetProgram(const CefString& program) = 0;

  virtual bool HasSwitches() = 0;
  virtual bool HasSwitch(const CefString& name) = 0;
  // The value of the switch, empty when it has none or is absent.
  virtual CefString GetSwitchValue(const CefString& name) = 0;
  virtual void GetSwitches(SwitchMap& switches) = 0;
  virtual void AppendSwitch(const CefString& name) = 0;
  virtual void AppendSwitchWithValue(const CefString& name, const CefString& value) = 0;

  virtual bool HasArguments() = 0;
  virtual void GetArguments(ArgumentList& arguments) = 0;
  virtual void AppendArgument(const CefString& argument) = 0;
  // Puts a wrapper command (for example a debugger) before the program.
  virtual void PrependWrapper(const CefString& wrapper) = 0;
};

#endif  // ZENNO_RUNTIME_INCLUDE_RUNTIME_CEF_COMMAND_LINE_H_
