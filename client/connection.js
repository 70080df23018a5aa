// Whether the Core reaches the server, shown quietly in a thin line under the toolbar:
// nothing while online; "Offline" with the time of the next try and "Try
// now" while the Core waits to try again; the error when trying again cannot
// help. The Core does the trying (the `connection` answers with request id
// 0); "Try now" asks it to try at once, or starts the watch again once it
// had ended for good.
import { t } from "./i18n.js";

export function ConnectionState(session, after, restart) {
  this.session = session;
  this.restart = restart;
  this.state = null;
  this.timer = null;
  this.element = document.createElement("span");
  this.element.className = "connection";
  this.element.hidden = true;
  this.element.setAttribute("role", "status");
  this.text = document.createElement("span");
  this.button = document.createElement("button");
  this.button.type = "button";
  this.button.textContent = t("connection.try_now");
  this.element.append(this.text, this.button);
  after.insertAdjacentElement("afterend", this.element);
  var self = this;
  this.button.addEventListener("click", function () { self.tryNow(); });
}

function clock(seconds) {
  return new Date(seconds * 1000).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" });
}

ConnectionState.prototype.update = function (state) {
  this.state = state;
  this.session.store.update({ connection: state.state });
  clearInterval(this.timer);
  this.timer = null;
  if (state.state === "online" || state.state === "unknown") {
    this.element.hidden = true;
    this.session.trace("connection", { state: state.state });
    return;
  }
  this.element.hidden = false;
  this.draw();
  if (state.state === "connecting") {
    var self = this;
    this.timer = setInterval(function () { self.draw(); }, 1000);
  }
  this.session.trace("connection", { state: state.state, error: state.error || "" });
};

// Short on the toolbar; the error and the last sync in its tooltip.
ConnectionState.prototype.draw = function () {
  var state = this.state;
  if (state.state === "connecting") {
    var left = Math.max(0, Math.round(state.next_try - Date.now() / 1000));
    this.text.textContent = t("connection.connecting", { seconds: left });
  } else {
    this.text.textContent = t("connection.offline", { error: state.error || "" });
  }
  var since = state.last_sync ? t("connection.last_sync", { time: clock(state.last_sync) }) : "";
  this.element.title = [state.error || "", since].filter(Boolean).join("\n");
};

// A watch that ended for good (a refused login or certificate).
ConnectionState.prototype.ended = function (news) {
  this.update({ state: "offline", error: news.error,
                last_sync: this.state ? this.state.last_sync : null });
};

ConnectionState.prototype.tryNow = function () {
  if (this.state && this.state.state === "offline") {
    this.restart();
    return;
  }
  var self = this;
  this.session.call("connection_try", { name: this.session.store.state.account.name },
                    function (state) { if (state.state !== "unknown") self.update(state); });
};
