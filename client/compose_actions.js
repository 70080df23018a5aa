// What opens the compose view from the window: the keys c (a new message),
// r and a (a reply to the sender, to everyone) and f (a forward) on the
// selected message, and a message opened in Drafts, which is resumed.
export function composeActions(session, compose) {
  var state = session.store.state;

  function isDrafts(name) {
    return state.folders.some(function (f) {
      return f.name === name && f.special_use === "\\Drafts";
    }) || /^(inbox[./])?drafts?$/i.test(name || "");
  }

  function resume(message) {
    session.call("draft_template", { id: message.id }, function (fields) {
      compose.open(fields, "draft");
    });
  }

  // `since`: the key's event time, for the view's time to paint.
  function start(key, current, since) {
    if (key === "c") { compose.open({}, "new", since); return; }
    if (!current) return;
    if (key === "f") {
      session.call("forward_template", { id: current.id }, function (fields) {
        compose.open(fields, "forward", since);
      });
      return;
    }
    session.call("reply_template", { id: current.id, all: key === "a" }, function (fields) {
      compose.open(fields, "reply", since);
    });
  }

  return { isDrafts: isDrafts, resume: resume, start: start };
}
