// The account form of the first run: the incoming server (host, port,
// security, user, password) and the outgoing one with the sender's name,
// address and signature, guessed from the incoming server while the user has
// not typed them; the account is tested by logging in to both before the
// password goes into the keyring. `onConnected` runs once it has, the
// account in the store.
import { t } from "./i18n.js";

const OUTGOING = ["smtp_host", "smtp_port", "smtp_security", "from_name", "from_address",
                  "signature"];
const SMTP_PORTS = { tls: "465", starttls: "587", none: "25" };

// The outgoing server a provider usually has beside its incoming one.
export function guessOutgoing(host, user) {
  return { smtp_host: host.replace(/^(imap|mail|imaps)\./i, "smtp."),
           from_address: /@/.test(user) ? user : "" };
}

export function AccountForm(session, onConnected) {
  var self = this;
  this.session = session;
  this.onConnected = onConnected;
  this.form = document.getElementById("account-form");
  var elements = this.form.elements;
  this.typed = {};  // the outgoing fields the user typed in, which guesses leave alone


  // The port follows the security while it is one of the two usual ones.
  elements.security.addEventListener("change", function (event) {
    var port = event.target.form.elements.port;
    if (port.value === "993" || port.value === "143" || !port.value)
      port.value = event.target.value === "tls" ? "993" : "143";
  });
  elements.smtp_security.addEventListener("change", function (event) {
    var port = elements.smtp_port;
    if (!port.value || Object.values(SMTP_PORTS).indexOf(port.value) >= 0)
      port.value = SMTP_PORTS[event.target.value];
  });
  OUTGOING.forEach(function (key) {
    elements[key].addEventListener("input", function () { self.typed[key] = true; });
  });
  ["host", "user"].forEach(function (key) {
    elements[key].addEventListener("input", function () { self.guess(); });
  });

  this.form.addEventListener("submit", function (event) {
    event.preventDefault();
    var form = event.target;
    var config = session.store.state.settings;
    var settings = Object.assign({}, config.account || {}, {
      host: form.elements.host.value.trim(), port: Number(form.elements.port.value),
      security: form.elements.security.value, user: form.elements.user.value.trim() });
    OUTGOING.forEach(function (key) {
      var value = form.elements[key].value;
      if (key === "smtp_port") value = Number(value) || undefined;
      else if (key !== "signature") value = value.trim();
      if (value !== "" && value !== undefined) settings[key] = value;
      else delete settings[key];
    });
    if (config.account && settings.host !== config.account.host) delete settings.ca_file;
    self.connect(settings, form.elements.password.value);
  });
}

AccountForm.prototype.guess = function () {
  var elements = this.form.elements;
  var guessed = guessOutgoing(elements.host.value.trim(), elements.user.value.trim());
  var typed = this.typed;
  Object.keys(guessed).forEach(function (key) {
    if (!typed[key]) elements[key].value = guessed[key];
  });
};

AccountForm.prototype.show = function (settings, error) {
  var form = this.form;
  document.getElementById("main").hidden = true;
  document.getElementById("setup").hidden = false;
  if (settings) {
    ["host", "port", "security", "user"].concat(OUTGOING).forEach(function (key) {
      if (settings[key] !== undefined && settings[key] !== null)
        form.elements[key].value = settings[key];
    });
    this.guess();
  }
  document.getElementById("setup-error").textContent = error || "";
  var empty = Array.prototype.filter.call(form.elements, function (el) {
    return el.required && !el.value;
  })[0];
  (empty || form.elements.host).focus();
  this.session.trace("setup", { error: error || "", focused: document.activeElement.name || "",
                                smtp_host: form.elements.smtp_host.value,
                                from_address: form.elements.from_address.value });
};

AccountForm.prototype.connect = function (settings, secret) {
  var self = this;
  var session = this.session;
  var submit = document.getElementById("setup-submit");
  submit.disabled = true;
  document.getElementById("setup-error").textContent = "";
  var wanted = Object.assign({ name: "default", timeout: 20 }, settings);
  function failed(error) {
    submit.disabled = false;
    self.form.elements.password.value = "";
    self.show(settings, error);
  }
  session.call("account_set", wanted, function () {
    session.call("account_test", { name: wanted.name, password: secret }, function (tested) {
      session.setPassword(wanted, secret);
      session.store.update({ account: wanted });
      self.onConnected();
      // Reading works without the outgoing server; the compose view says it does not.
      session.outgoingError = tested && tested.outgoing === false ? tested.outgoing_error : "";
      if (session.outgoingError) session.trace("outgoing-failed", { error: session.outgoingError });
    }, failed);
  }, failed);
};
