// A small client for the reference Core: numbered requests, answers matched by
// their number, callbacks in the order the answers arrive. Answers with number
// 0 answer no request (new mail while a folder is watched): they go to
// onUnsolicited(operation, reply).
export function CoreClient(onDropped, onUnsolicited) {
  var self = this;
  this.onUnsolicited = onUnsolicited;
  this.pending = {};
  this.nextId = 1;
  this.dropped = false;
  this.module = globalThis._zenno.createModule("core");
  this.module.startup(
    function (operation, result, id) { self.deliver(operation, result, id); },
    function () { self.dropped = true; if (onDropped) onDropped(); },
    "demo", "", false, true);
}

CoreClient.prototype.deliver = function (operation, result, id) {
  if (id === 0) {
    if (this.onUnsolicited) this.onUnsolicited(operation, JSON.parse(result));
    return;
  }
  var callback = this.pending[id];
  delete this.pending[id];
  if (callback) callback(operation, result);
};

// Sends `operation` with `args` (an object, or a raw text for "ping") and calls
// done(result) with the parsed answer; fail(error) when the Core reports one.
CoreClient.prototype.call = function (operation, args, done, fail) {
  var id = this.nextId++;
  var raw = typeof args === "string" ? args : JSON.stringify(args || {});
  this.pending[id] = function (name, text) {
    if (operation === "ping") { done(text); return; }
    var reply = JSON.parse(text);
    if (reply.ok) done(reply.result);
    else (fail || function (e) { throw new Error(operation + ": " + e); })(reply.error);
  };
  if (!this.module.sendMessage(operation, raw, id)) {
    delete this.pending[id];
    throw new Error("the Core did not take " + operation);
  }
};

CoreClient.prototype.disconnect = function () {
  this.module.disconnect();
};
