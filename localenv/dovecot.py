"""A private Dovecot IMAP server for tests, the demo and the benchmarks.

Everything lives in one temporary directory: the configuration, the user
database, a certificate authority and the server certificate it signed (made
with openssl), the Maildir and the server's runtime files. The server listens
on loopback only: one port with implicit TLS and one for plain text with
STARTTLS.

    with Dovecot() as server:
        server.fill(mailgen.mailbox(300))
        server.start()
        ... server.imaps_port, server.ca_file, server.user, server.password ...

As root the server runs its login and internal processes as "nobody" and the
mail is owned by uid 65534; as an ordinary user everything runs as that user.

The directories carry the run's id and the server is recorded as one of the
run's (private_run.py); it gets SIGKILL when the thread that started it ends,
and its own processes end with it.
"""

import imaplib
import os
import secrets
import shutil
import signal
import socket
import ssl
import subprocess
import time

import private_run

DOVECOT = "/usr/sbin/dovecot"
NOBODY_UID = 65534
NOBODY_GID = 65534


def free_ports(count):
    """Loopback ports free at this moment, all different: every probe stays
    bound until the last one is."""
    probes = []
    try:
        for _ in range(count):
            probes.append(socket.socket())
            probes[-1].bind(("127.0.0.1", 0))
        return [probe.getsockname()[1] for probe in probes]
    finally:
        for probe in probes:
            probe.close()


def free_port():
    return free_ports(1)[0]


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_certificates(directory, name="ca"):
    """A CA (name.pem) and a server certificate for localhost and 127.0.0.1
    signed by it (server.pem, server.key). Returns the CA file's path."""
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
             "-subj", "/CN=Zenno test CA %s" % name, "-keyout", name + ".key", "-out", name + ".pem",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)
    _openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
             "-keyout", "server.key", "-out", "server.csr", cwd=directory)
    with open(os.path.join(directory, "server.ext"), "w") as ext:
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                  "extendedKeyUsage=serverAuth\n")
    _openssl("x509", "-req", "-in", "server.csr", "-CA", name + ".pem", "-CAkey", name + ".key",
             "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.pem",
             cwd=directory)
    return os.path.join(directory, name + ".pem")


_made_certificates = None


def _certificates():
    """A directory of certificates made once per process (making RSA keys
    costs a noticeable part of a test)."""
    global _made_certificates
    if _made_certificates is None:
        directory = private_run.make_dir("imap-tls", for_process=True)
        make_certificates(directory)
        _made_certificates = directory
    return _made_certificates


_CONFIG = """\
instance_name = zenno-imap-{imap_port}
base_dir = {root}/run
state_dir = {root}/state
listen = 127.0.0.1
protocols = imap
log_path = {root}/dovecot.log
info_log_path = {root}/dovecot.log
default_login_user = {login_user}
default_internal_user = {login_user}
ssl = yes
ssl_cert = <{root}/tls/server.pem
ssl_key = <{root}/tls/server.key
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
mail_location = maildir:~/Maildir
mailbox_idle_check_interval = 1 secs
imap_idle_notify_interval = 2 mins
namespace inbox {{
  inbox = yes
  separator = /
  mailbox Sent {{
    special_use = \\Sent
  }}
}}
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {root}/users
}}
userdb {{
  driver = static
  args = uid={mail_uid} gid={mail_gid} home={root}/home/%u
}}
service imap-login {{
  inet_listener imap {{
    address = 127.0.0.1
    port = {imap_port}
  }}
  inet_listener imaps {{
    address = 127.0.0.1
    port = {imaps_port}
    ssl = yes
  }}
  {login_chroot}
  process_min_avail = 1
}}
# Failed logins are not penalised with growing delays: the tests make them on purpose.
service anvil {{
  {login_chroot}
  unix_listener anvil-auth-penalty {{
    mode = 0
  }}
}}
service imap {{
  process_limit = 64
}}
{unprivileged}
"""

# Services that are set up for a root master by default: as an ordinary user
# they run as that user, without chroot.
_UNPRIVILEGED = """\
default_internal_group = {group}
service auth {
  user = $default_internal_user
}
service auth-worker {
  user = $default_internal_user
}
"""


# With delivery: LMTP on a loopback port, and an authentication socket that
# a private Postfix logs its submission users in through (smtpd_sasl_type =
# dovecot).
_DELIVERY = """\
service lmtp {{
  inet_listener lmtp {{
    address = 127.0.0.1
    port = {lmtp_port}
  }}
}}
service auth {{
  unix_listener auth-client {{
    mode = 0666
  }}
}}
"""


class Dovecot:
    """One private server; a context manager that removes everything it made.
    `delivery` adds LMTP and the authentication socket a mail server submits
    through (`lmtp_port`, `auth_socket`); `more_users` maps more user names to
    their passwords."""

    def __init__(self, user="ann@example.org", password=None, directory=None, delivery=False,
                 more_users=None):
        self.delivery = delivery
        self.more_users = dict(more_users or {})
        self.user = user
        self.password = password or "pw-" + secrets.token_hex(8)
        self.root = directory or private_run.make_dir("imap")
        self._owned = directory is None
        self.process = None
        self._server = None
        try:
            self._set_up()
        except BaseException:
            self.close()
            raise

    def _set_up(self):
        # Dovecot's processes, running as nobody, must reach the directory.
        os.chmod(self.root, 0o755)
        self.as_root = os.geteuid() == 0
        self.mail_uid = NOBODY_UID if self.as_root else os.getuid()
        self.mail_gid = NOBODY_GID if self.as_root else os.getgid()
        self.imap_port, self.imaps_port = free_ports(2)
        self.lmtp_port = free_port() if self.delivery else None
        self.auth_socket = os.path.join(self.root, "run", "auth-client")
        self._ever_started = False
        self.host = "127.0.0.1"
        tls = os.path.join(self.root, "tls")
        shutil.copytree(_certificates(), tls)
        self.ca_file = os.path.join(tls, "ca.pem")
        for sub in ("run", "state", "home"):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)
        self.maildir = os.path.join(self.root, "home", self.user, "Maildir")
        os.makedirs(self.maildir)
        self._serial = 0
        self._write_config()

    # -- set-up -----------------------------------------------------------

    def _write_config(self):
        if self.as_root:
            login_user, chroot, unprivileged = "nobody", "", ""
        else:
            import grp
            import pwd
            login_user = pwd.getpwuid(os.getuid()).pw_name
            group = grp.getgrgid(os.getgid()).gr_name
            chroot, unprivileged = "chroot =", _UNPRIVILEGED.replace("{group}", group)
        self.config = os.path.join(self.root, "dovecot.conf")
        with open(self.config, "w") as conf:
            conf.write(_CONFIG.format(root=self.root, imap_port=self.imap_port,
                                      imaps_port=self.imaps_port, login_user=login_user,
                                      login_chroot=chroot, unprivileged=unprivileged,
                                      mail_uid=self.mail_uid, mail_gid=self.mail_gid))
            if self.delivery:
                conf.write("protocols = imap lmtp\n")
                conf.write(_DELIVERY.format(lmtp_port=self.lmtp_port))
        users = os.path.join(self.root, "users")
        with open(users, "w") as handle:
            handle.write("%s:{PLAIN}%s\n" % (self.user, self.password))
            for user, password in self.more_users.items():
                handle.write("%s:{PLAIN}%s\n" % (user, password))
        os.chmod(users, 0o644 if self.as_root else 0o600)

    def _folder_dir(self, folder):
        if folder.upper() == "INBOX":
            return self.maildir
        return os.path.join(self.maildir, "." + folder.replace("/", "."))

    def fill(self, messages):
        """Writes messages straight into the Maildir, before the server starts:
        (folder, raw bytes, flags such as "S" or "FS", unix time) tuples. Much
        faster than APPEND for large mailboxes; the server numbers them when a
        client first opens the folder, in the order written."""
        made = set()
        for folder, raw, flags, when in messages:
            base = self._folder_dir(folder)
            if base not in made:
                for sub in ("cur", "new", "tmp"):
                    os.makedirs(os.path.join(base, sub), exist_ok=True)
                made.add(base)
            self._serial += 1
            name = "%d.M%dP%d.zenno,S=%d:2,%s" % (when, self._serial, os.getpid(), len(raw),
                                                  "".join(sorted(flags)))
            path = os.path.join(base, "cur", name)
            with open(path, "wb") as handle:
                handle.write(raw)
            os.utime(path, (when, when))
        self._own_mail()

    def _own_mail(self):
        if not self.as_root:
            return
        home = os.path.join(self.root, "home")
        for top, dirs, files in os.walk(home):
            os.chown(top, self.mail_uid, self.mail_gid)
            for name in files:
                os.chown(os.path.join(top, name), self.mail_uid, self.mail_gid)

    # -- running ----------------------------------------------------------

    def start(self, timeout=20.0):
        self._own_mail()
        deadline = time.monotonic() + timeout
        for attempt in range(3):
            self.process = subprocess.Popen([*private_run.dies_with_parent(), DOVECOT, "-F",
                                             "-c", self.config],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            start_new_session=True)
            self._server = private_run.Server("dovecot", self.process, self.root)
            while time.monotonic() < deadline and self.process.poll() is None:
                if self._answers():
                    self._ever_started = True
                    return self
                time.sleep(0.05)
            if self.process.poll() is None:
                break
            error = self.process.stderr.read().decode(errors="replace") + self.log()
            self.stop()
            # Another program may take a port between its choice and the
            # server's first start; later starts keep the ports clients know.
            if self._ever_started or attempt == 2 or "Address already in use" not in error:
                raise RuntimeError("dovecot exited: %s" % error)
            self.imap_port, self.imaps_port = free_ports(2)
            self._write_config()
        self.stop()
        raise RuntimeError("dovecot did not answer on port %d\n%s" % (self.imap_port, self.log()))

    def _answers(self):
        try:
            with socket.create_connection((self.host, self.imap_port), timeout=1) as probe:
                return probe.recv(100).startswith(b"* OK")
        except OSError:
            return False

    def stop(self):
        """Ends the server and every process it started at once (its own
        process group) and waits until all are gone: nothing it holds outlives
        the directory, and a clean shutdown would cost a second per test.
        Raises private_run.StillRunning, naming them, when some stay."""
        if self.process is None:
            return
        process, self.process = self.process, None
        try:
            self._server.stop()
        finally:
            process.stderr.close()

    def pause(self):
        """Stops the whole server (SIGSTOP): connections open, nothing answers."""
        os.killpg(self.process.pid, signal.SIGSTOP)

    def resume(self):
        os.killpg(self.process.pid, signal.SIGCONT)

    def log(self):
        try:
            with open(os.path.join(self.root, "dovecot.log"), errors="replace") as handle:
                return handle.read()[-4000:]
        except OSError:
            return ""

    def close(self):
        try:
            self.stop()
        finally:
            if self._owned:
                private_run.remove_dir(self.root)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- a second client, as another program changing the mailbox ---------

    def client(self, user=None):
        """An imaplib client logged in over implicit TLS, verified against the
        CA: as the server's user, or as one of `more_users`."""
        context = ssl.create_default_context(cafile=self.ca_file)
        imap = imaplib.IMAP4_SSL(self.host, self.imaps_port, ssl_context=context, timeout=20)
        imap.login(user or self.user, self.more_users[user] if user else self.password)
        return imap

    def account(self, name="test", security="tls", **extra):
        """The Core's account_set arguments for this server."""
        port = self.imaps_port if security == "tls" else self.imap_port
        account = {"name": name, "host": self.host, "port": port, "security": security,
                   "user": self.user, "ca_file": self.ca_file}
        account.update(extra)
        return account

    def environment(self):
        """What scripts/mailserver hands the command it runs."""
        return {"ZENNO_MAIL_HOST": self.host, "ZENNO_MAIL_PORT": str(self.imaps_port),
                "ZENNO_MAIL_STARTTLS_PORT": str(self.imap_port), "ZENNO_MAIL_USER": self.user,
                "ZENNO_MAIL_PASSWORD": self.password, "ZENNO_MAIL_CA_FILE": self.ca_file,
                "ZENNO_MAIL_DIR": self.root}


def append(imap, folder, raw, flags=""):
    """APPENDs one message; returns its UID (UIDPLUS)."""
    status, data = imap.append('"%s"' % folder, flags or None, None, raw)
    if status != "OK":
        raise RuntimeError("APPEND failed: %r" % data)
    text = data[0].decode()
    # [APPENDUID <uidvalidity> <uid>] Append completed.
    return int(text.split("APPENDUID", 1)[1].split()[1].rstrip("]"))
