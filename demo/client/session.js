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

// The keyring entry of an account: its user on its server, so that one user
// name on two servers keeps two passwords.
Session.credentialKey = function (account) {
  var port = account.port || (account.security === "tls" || !account.security ? 993 : 143);
  return account.user + "@" + account.host + ":" + port;
};

// The account's password, from the keyring: the Core never keeps one. An
// entry of an earlier version, under the user name alone, moves to the
// account's own entry the first time it is read.
Session.prototype.password = function () {
  if (!this.account) return "";
  var key = Session.credentialKey(this.account);
  var secret = zenno_cef.getPassword(key);
  if (secret) return secret;
  secret = zenno_cef.getPassword(this.account.user);
  if (secret) {
    zenno_cef.setCredentials(key, secret);
    if (zenno_cef.getPassword(key) === secret) zenno_cef.deleteCredentials(this.account.user);
    this.trace("credentials-moved", { key: key });
  }
  return secret;
};

Session.prototype.setPassword = function (account, secret) {
  zenno_cef.setCredentials(Session.credentialKey(account), secret);
};
