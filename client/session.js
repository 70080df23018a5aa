// What the parts of the mail window share: the Core connection, the keyring
// and the trace lines a test or a benchmark reads. The settings, the account
// and the status line are the store's.
export function Session(store) {
  this.store = store;
  this.client = null;
  // Keyring entry: password, read once per view and kept in the page's
  // memory only (never in storage).
  this.secrets = {};
  // What a test counts: keyring reads and Core calls of this view.
  this.keyringReads = 0;
  this.calls = 0;
}

// Quiet unless the installation asks for it.
Session.prototype.trace = function (event, detail) {
  if (this.store.state.settings.trace)
    console.log("window: " + event + " " + JSON.stringify(detail || {}));
};

Session.prototype.status = function (text) {
  this.store.update({ status: text });
};

// A Core operation whose failure, unless `fail` takes it, shows in the status line.
Session.prototype.call = function (operation, args, done, fail) {
  var self = this;
  this.calls++;
  this.client.call(operation, args, done, fail || function (error) {
    self.status(operation + " failed: " + error);
    self.trace("error", { operation: operation, error: error });
  });
};

// The keyring entry of an account: its user on its server, so that one user
// name on two servers keeps two passwords.
export function credentialKey(account) {
  var port = account.port || (account.security === "tls" || !account.security ? 993 : 143);
  return account.user + "@" + account.host + ":" + port;
}

Session.prototype.readKeyring = function (key) {
  this.keyringReads++;
  return globalThis.zenno_cef.getPassword(key);
};

// The account's password, from the keyring the first time in this view,
// then from the page's memory. An entry of an earlier version, under the
// user name alone, moves to the account's own entry the first time it is
// read.
Session.prototype.password = function (account) {
  if (!account) return "";
  var keyring = globalThis.zenno_cef;
  var key = credentialKey(account);
  if (Object.prototype.hasOwnProperty.call(this.secrets, key)) return this.secrets[key];
  var secret = this.readKeyring(key);
  if (!secret) {
    secret = this.readKeyring(account.user);
    if (secret) {
      keyring.setCredentials(key, secret);
      if (this.readKeyring(key) === secret) keyring.deleteCredentials(account.user);
      this.trace("credentials-moved", { key: key });
    }
  }
  this.secrets[key] = secret;
  return secret;
};

Session.prototype.setPassword = function (account, secret) {
  var key = credentialKey(account);
  globalThis.zenno_cef.setCredentials(key, secret);
  this.secrets[key] = secret;
};

// Gives the Core the account's password once, which it then holds for the
// requests that carry none (all of this window's but the account form's
// test) and for its own work. False when the keyring has none.
Session.prototype.unlock = function (account, done, fail) {
  var secret = this.password(account);
  if (!secret) return false;
  // The answer needs no handling when the caller gives none.
  this.call("account_unlock", { name: account.name, password: secret },
            done || function () {}, fail);
  return true;
};
