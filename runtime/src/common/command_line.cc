// CefCommandLine: switches are "--name", "--name=value", "-name" or
// "-name=value"; names are case-insensitive and kept in lower case. A lone "--"
// ends the switches.
#include <algorithm>
#include <cctype>
#include <mutex>

#include "runtime/cef_command_line.h"

namespace {

const char kSwitchTerminator[] = "--";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// mutex_ guards all the state except read_only_, which is fixed at construction and so is read
// without the lock. On a read-only object the public setters return silently, without reporting
// that nothing changed.
class CommandLineImpl : public CefCommandLine {
 public:
  explicit CommandLineImpl(bool read_only = false) : read_only_(read_only) {}

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return read_only_; }

  CefRefPtr<CefCommandLine> Copy() override {
    // The copy is writable even when the source is read-only. Only the source is locked, as no
    // other thread can know the copy yet.
    CommandLineImpl* copy = new CommandLineImpl();
    std::lock_guard<std::mutex> lock(mutex_);
    copy->program_ = program_;
    copy->switches_ = switches_;
    copy->switch_order_ = switch_order_;
    copy->arguments_ = arguments_;
    copy->wrappers_ = wrappers_;
    return copy;
  }

  void InitFromArgv(int argc, const char* const* argv) override {
    Init(ToWords(argc, argv), false);
  }

  void InitFromString(const CefString& command_line) override {
    std::string text = command_line.ToString();
    std::vector<std::string> words;
    std::string word;
    // `have` marks that a word has begun, even if it has no characters: a pair of quotes yields an
    // empty word, while a run of spaces yields none. Quotes may open inside a word and are
    // dropped, so `app --a="x y" ""` gives app, then --a=x y, then an empty word.
    bool quoted = false, have = false;
    for (char c : text) {
      if (c == '"') {
        quoted = !quoted;
        have = true;
      } else if (c == ' ' && !quoted) {
        if (have) words.push_back(word);
        word.clear();
        have = false;
      } else {
        word.push_back(c);
        have = true;
      }
    }
    // Pushes the last word, which has no space after it; an unclosed quote simply runs to the end
    // of the text.
    if (have) words.push_back(word);
    Init(words, false);
  }

  void Reset() override {
    if (read_only_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
  }

  void GetArgv(std::vector<CefString>& argv) override {
    argv.clear();
    for (const std::string& w : Words()) argv.push_back(w);
  }

  CefString GetCommandLineString() override {
    std::string out;
    for (const std::string& w : Words()) {
      if (!out.empty()) out += ' ';
      // Empty words and words with spaces are quoted, because InitFromString would otherwise drop
      // or split them.
      if (w.empty() || w.find(' ') != std::string::npos)
        out += '"' + w + '"';
      else
        out += w;
    }
    return out;
  }

  CefString GetProgram() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return program_;
  }
  void SetProgram(const CefString& program) override {
    if (read_only_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    program_ = program.ToString();
  }

  bool HasSwitches() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return !switches_.empty();
  }
  bool HasSwitch(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return switches_.count(Lower(name.ToString())) > 0;
  }
  CefString GetSwitchValue(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = switches_.find(Lower(name.ToString()));
    // A missing switch and one without a value both give an empty string; HasSwitch tells them
    // apart.
    return it == switches_.end() ? CefString() : CefString(it->second);
  }
  void GetSwitches(SwitchMap& switches) override {
    switches.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& s : switches_) switches[s.first] = s.second;
  }
  void AppendSwitch(const CefString& name) override { AppendSwitchWithValue(name, CefString()); }
  void AppendSwitchWithValue(const CefString& name, const CefString& value) override {
    if (read_only_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    AddSwitch(Lower(name.ToString()), value.ToString());
  }

  bool HasArguments() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return !arguments_.empty();
  }
  void GetArguments(ArgumentList& arguments) override {
    arguments.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& a : arguments_) arguments.push_back(a);
  }
  void AppendArgument(const CefString& argument) override {
    if (read_only_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    arguments_.push_back(argument.ToString());
  }
  void PrependWrapper(const CefString& wrapper) override {
    if (read_only_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Words of the wrapper come before the program, in the order given.
    std::vector<std::string> words;
    // Splits at spaces only, with no special meaning for quotes, and skips empty words.
    std::string text = wrapper.ToString(), word;
    for (char c : text) {
      if (c == ' ') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word.push_back(c);
      }
    }
    if (!word.empty()) words.push_back(word);
    // Each call goes in front of earlier ones: wrapping with "a b" and then with "c" gives c a b
    // before the program.
    wrappers_.insert(wrappers_.begin(), words.begin(), words.end());
  }

  // Fills the global command line once, while the process starts.
  void InitGlobal(int argc, const char* const* argv) { Init(ToWords(argc, argv), true); }

 private:
  static std::vector<std::string> ToWords(int argc, const char* const* argv) {
    std::vector<std::string> words;
    // A null argv gives no words, and a null entry becomes an empty word so that the later
    // positions do not shift.
    for (int k = 0; k < argc && argv; ++k) words.push_back(argv[k] ? argv[k] : "");
    return words;
  }

  // Replaces the whole content with the parsed words. Both public Init functions pass false and so
  // cannot alter a read-only object; InitGlobal passes true to fill the global one.
  void Init(const std::vector<std::string>& words, bool even_read_only) {
    if (read_only_ && !even_read_only) return;
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    bool switches_done = false;
    for (size_t k = 0; k < words.size(); ++k) {
      const std::string& w = words[k];
      // The first word is the program even if it starts with a dash.
      if (k == 0) {
        program_ = w;
        continue;
      }
      // Only the first "--" is swallowed; a later one is kept as an argument.
      if (!switches_done && w == kSwitchTerminator) {
        switches_done = true;
        continue;
      }
      // Counts the leading dashes to strip. A lone "-" has none by this rule and so becomes an
      // argument.
      size_t dashes = w.compare(0, 2, "--") == 0 ? 2 : (w.size() > 1 && w[0] == '-') ? 1 : 0;
      if (switches_done || dashes == 0) {
        arguments_.push_back(w);
        continue;
      }
      std::string body = w.substr(dashes);
      // Splits at the first '=', so "--a=b=c" gives the name "a" and the value "b=c". Only the
      // name is lower-cased.
      size_t eq = body.find('=');
      if (eq == std::string::npos)
        AddSwitch(Lower(body), std::string());
      else
        AddSwitch(Lower(body.substr(0, eq)), body.substr(eq + 1));
    }
  }

  // The caller must hold mutex_, which is not recursive; the same goes for AddSwitch.
  void ClearLocked() {
    program_.clear();
    switches_.clear();
    switch_order_.clear();
    arguments_.clear();
    wrappers_.clear();
  }

  void AddSwitch(const std::string& name, const std::string& value) {
    // A repeated switch takes the new value but keeps its first place in the order. The name must
    // already be in lower case, since lookups lower-case theirs.
    if (!switches_.count(name)) switch_order_.push_back(name);
    switches_[name] = value;
  }

  // Rebuilds the words in a fixed order: wrappers, program, switches, arguments. Switches come out
  // in the "--" form even if given with one dash, and ahead of arguments that preceded them. It
  // takes the lock itself, so callers must not hold it.
  std::vector<std::string> Words() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> words = wrappers_;
    words.push_back(program_);
    for (const std::string& name : switch_order_) {
      const std::string& value = switches_[name];
      words.push_back(value.empty() ? "--" + name : "--" + name + "=" + value);
    }
    if (!arguments_.empty()) {
      // The terminator keeps an argument such as "-x" from being read as a switch when the words
      // are parsed again.
      words.push_back(kSwitchTerminator);
      words.insert(words.end(), arguments_.begin(), arguments_.end());
    }
    return words;
  }

  bool read_only_;
  std::mutex mutex_;
  std::string program_;
  std::map<std::string, std::string> switches_;
  // Holds the same names as switches_, each once, in order of first appearance; the map alone
  // would give them alphabetically.
  std::vector<std::string> switch_order_;
  std::vector<std::string> arguments_;
  std::vector<std::string> wrappers_;

  IMPLEMENT_REFCOUNTING(CommandLineImpl);
};

CommandLineImpl* GlobalCommandLine() {
  // Never freed: it lives for the whole process.
  static CommandLineImpl* global = [] {
    CommandLineImpl* c = new CommandLineImpl(true);
    // This extra reference is never released, so the count cannot reach zero when callers drop the
    // pointers they got from GetGlobalCommandLine.
    c->AddRef();
    return c;
  }();
  return global;
}

}  // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() { return new CommandLineImpl(); }

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() { return GlobalCommandLine(); }

namespace runtime::common {
// Called by CefExecuteProcess with the process's arguments.
void InitGlobalCommandLine(int argc, const char* const* argv) {
  GlobalCommandLine()->InitGlobal(argc, argv);
}
}  // namespace runtime::common
