// The account form of the first run: host, port, security, user and
// password; the account is tested by logging in before the password goes
// into the keyring. `onConnected` runs once it has, the account in the store.
export function AccountForm(session, onConnected) {
  var self = this;
  this.session = session;
  this.onConnected = onConnected;
  this.form = document.getElementById("account-form");

  // The port follows the security while it is one of the two usual ones.
  this.form.elements.security.addEventListener("change", function (event) {
    var port = event.target.form.elements.port;
    if (port.value === "993" || port.value === "143" || !port.value)
      port.value = event.target.value === "tls" ? "993" : "143";
  });

  this.form.addEventListener("submit", function (event) {
    event.preventDefault();
    var form = event.target;
    var config = session.store.state.settings;
    var settings = Object.assign({}, config.account || {}, {
      host: form.elements.host.value.trim(), port: Number(form.elements.port.value),
      security: form.elements.security.value, user: form.elements.user.value.trim() });
    if (config.account && settings.host !== config.account.host) delete settings.ca_file;
    self.connect(settings, form.elements.password.value);
  });
}

AccountForm.prototype.show = function (settings, error) {
  var form = this.form;
  document.getElementById("main").hidden = true;
  document.getElementById("setup").hidden = false;
  if (settings) {
    ["host", "port", "security", "user"].forEach(function (key) {
      if (settings[key] !== undefined) form.elements[key].value = settings[key];
    });
  }
  document.getElementById("setup-error").textContent = error || "";
  var empty = Array.prototype.filter.call(form.elements, function (el) {
    return el.required && !el.value;
  })[0];
  (empty || form.elements.host).focus();
  this.session.trace("setup", { error: error || "", focused: document.activeElement.name || "" });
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
    session.call("account_test", { name: wanted.name, password: secret }, function () {
      session.setPassword(wanted, secret);
      session.store.update({ account: wanted });
      self.onConnected();
    }, failed);
  }, failed);
};
