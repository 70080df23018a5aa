// The stack of a renderer thread's current contexts, for an engine port whose
// context type is `Context`. An entry is an explicit entry (Enter, running a
// page's script) or the context a native call made by a context's script
// runs in. The port holds each context while it is on the stack.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_RENDER_CONTEXT_STACK_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_RENDER_CONTEXT_STACK_H_

#include <vector>

namespace runtime::webkit {

template <class Context>
class ContextStack {
 public:
  Context* CurrentContext() const { return Top(); }
  // The innermost explicit entry, or null.
  Context* EnteredContext() const {
    return FindFromTop([](const Entry& entry) { return entry.entered; });
  }
  bool InContext() const { return !entries_.empty(); }
  Context* Top() const { return entries_.empty() ? nullptr : entries_.back().context; }
  bool TopIsEntered() const { return !entries_.empty() && entries_.back().entered; }

 protected:
  struct Entry {
    Context* context;
    bool entered;
  };

  void PushEntry(Context* context, bool entered) { entries_.push_back(Entry{context, entered}); }
  // The top entry's context, taken off the stack; null when it is empty.
  Context* PopEntry() {
    if (entries_.empty()) return nullptr;
    Context* context = entries_.back().context;
    entries_.pop_back();
    return context;
  }
  // The context of the innermost entry that `match` accepts, or null.
  template <class Match>
  Context* FindFromTop(Match match) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (match(*it)) return it->context;
    return nullptr;
  }

 private:
  std::vector<Entry> entries_;
};

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_RENDER_CONTEXT_STACK_H_
