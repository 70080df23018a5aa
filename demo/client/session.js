// What the parts of the mail window share: the settings of this
// installation, the Core connection, the account, the status line and the
// trace lines a test or a benchmark reads.
function Session(config) {
  this.config = config;
  this.client = null;
  this.account = null;  // the account's settings, as account_set took them
}

// Quiet unless the installation asks for it.
Session.prototype.trace = function (event, detail) {
  if (this.config.trace) console.log("window: " + event + " " + JSON.stringify(detail || {}));
};

Session.prototype.status = function (text) {
  document.getElementById("status").textContent = text;
};

// A Core operation whose failure, unless `fail` takes it, shows in the status line.
Session.prototype.call = function (operation, args, done, fail) {
  var self = this;
  this.client.call(operation, args, done, fail || function (error) {
    self.status(operation + " failed: " + error);
    self.trace("error", { operation: operation, error: error });
  });
};

// The account's password, from the keyring: the Core never keeps one.
Session.prototype.password = function () {
  return this.account ? zenno_cef.getPassword(this.account.user) : "";
};
