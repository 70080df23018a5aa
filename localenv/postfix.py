"""A private Postfix submission server for tests and benchmarks.

Its configuration, queue and log live in one temporary directory, and it
runs as its own process group (Postfix's master, not detached), which `stop` ends
at once. It listens on loopback: submission with STARTTLS and implicit TLS
(the Dovecot's certificate), logins through the Dovecot's authentication
socket, and it delivers by LMTP into that Dovecot the mail for the domains
it serves, for the users given; anything else is refused at RCPT (an unknown
user) or bounced (another domain: `default_transport = error`).

    with Dovecot(delivery=True, more_users={"bob@example.org": "pw"}) as dovecot:
        dovecot.start()
        with Postfix(dovecot) as postfix:
            postfix.start()
            ... postfix.submission_port, postfix.smtps_port ...
"""

import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from dovecot import free_ports

POSTFIX = "/usr/sbin/postfix"
MASTER = "/usr/lib/postfix/sbin/master"

_MAIN = """\
compatibility_level = 3.6
queue_directory = {root}/queue
data_directory = {root}/data
mail_owner = postfix
setgid_group = postdrop
maillog_file = {root}/postfix.log
maillog_file_prefixes = {root}
myhostname = localhost
mydomain = localdomain
mydestination =
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
mynetworks = 127.0.0.0/8
relayhost =
default_transport = error
smtp_dns_support_level = disabled
alias_maps =
alias_database =
local_recipient_maps =
biff = no
smtputf8_enable = yes
message_size_limit = {size_limit}
virtual_mailbox_domains = {domains}
virtual_mailbox_maps = inline:{{{mailboxes}}}
virtual_transport = lmtp:inet:127.0.0.1:{lmtp_port}
smtpd_sasl_auth_enable = yes
smtpd_sasl_type = dovecot
smtpd_sasl_path = {auth_socket}
smtpd_tls_cert_file = {tls}/server.pem
smtpd_tls_key_file = {tls}/server.key
smtpd_tls_security_level = may
smtpd_tls_auth_only = yes
smtpd_relay_restrictions = permit_sasl_authenticated, reject
smtpd_recipient_restrictions = permit_sasl_authenticated, reject
"""

_MASTER = """\
127.0.0.1:{submission_port} inet n - n - - smtpd
  -o smtpd_tls_security_level=encrypt
127.0.0.1:{smtps_port} inet n - n - - smtpd
  -o smtpd_tls_wrappermode=yes
pickup unix n - n 60 1 pickup
cleanup unix n - n - 0 cleanup
qmgr unix n - n 300 1 qmgr
tlsmgr unix - - n 1000? 1 tlsmgr
rewrite unix - - n - - trivial-rewrite
bounce unix - - n - 0 bounce
defer unix - - n - 0 bounce
trace unix - - n - 0 bounce
verify unix - - n - 1 verify
flush unix n - n 1000? 0 flush
proxymap unix - - n - - proxymap
smtp unix - - n - - smtp
relay unix - - n - - smtp
showq unix n - n - - showq
error unix - - n - - error
retry unix - - n - - error
discard unix - - n - - discard
lmtp unix - - n - - lmtp
anvil unix - - n - 1 anvil
scache unix - - n - 1 scache
postlog unix-dgram n - n - 1 postlogd
"""


class Postfix:
    """One private Postfix in front of a Dovecot started with delivery=True;
    a context manager that stops it and removes its directory."""

    def __init__(self, dovecot, domains=("example.org",), size_limit=64 << 20):
        self.dovecot = dovecot
        self.root = tempfile.mkdtemp(prefix="zenno-smtp-")
        self.process = None
        self.host = "127.0.0.1"
        try:
            os.chmod(self.root, 0o755)
            os.mkdir(os.path.join(self.root, "queue"), 0o755)
            data = os.path.join(self.root, "data")
            os.mkdir(data, 0o700)
            owner = pwd.getpwnam("postfix")
            os.chown(data, owner.pw_uid, owner.pw_gid)
            users = [dovecot.user] + list(dovecot.more_users)
            self._config = {"root": self.root, "size_limit": size_limit,
                            "domains": ", ".join(domains),
                            "mailboxes": ", ".join("%s=ok" % user for user in users),
                            "lmtp_port": dovecot.lmtp_port, "auth_socket": dovecot.auth_socket,
                            "tls": os.path.join(dovecot.root, "tls")}
            self._ever_started = False
            self._write_config()
        except BaseException:
            self.close()
            raise

    def _write_config(self):
        self.submission_port, self.smtps_port = free_ports(2)
        config = dict(self._config, submission_port=self.submission_port,
                      smtps_port=self.smtps_port)
        with open(os.path.join(self.root, "main.cf"), "w") as handle:
            handle.write(_MAIN.format(**config))
        with open(os.path.join(self.root, "master.cf"), "w") as handle:
            handle.write(_MASTER.format(**config))

    def start(self, timeout=30.0):
        subprocess.run([POSTFIX, "-c", self.root, "check"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + timeout
        for attempt in range(3):
            # The master itself, not detached (-d), so that its process group is
            # the one started here.
            errors = open(os.path.join(self.root, "master.err"), "w+")
            self.process = subprocess.Popen([MASTER, "-c", self.root, "-d"],
                                            stdout=subprocess.DEVNULL, stderr=errors,
                                            start_new_session=True)
            while time.monotonic() < deadline and self.process.poll() is None:
                if self._answers():
                    errors.close()
                    self._ever_started = True
                    return self
                time.sleep(0.05)
            errors.seek(0)
            error = errors.read()
            errors.close()
            if self.process.poll() is None:
                break
            self.process = None
            # Another program may take a port between its choice and the
            # master's first start; later starts keep the ports clients know.
            if self._ever_started or attempt == 2:
                break
            self._write_config()
        log = self.log()
        self.stop()
        raise RuntimeError("postfix did not answer on port %d\n%s\n%s"
                           % (self.submission_port, error, log))

    def _answers(self):
        try:
            with socket.create_connection((self.host, self.submission_port), timeout=1) as probe:
                return probe.recv(100).startswith(b"220")
        except OSError:
            return False

    def stop(self):
        """Ends the master and every daemon it started (its process group)."""
        if self.process is None:
            return
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self.process = None

    def log(self):
        try:
            with open(os.path.join(self.root, "postfix.log"), errors="replace") as handle:
                return handle.read()[-6000:]
        except OSError:
            return ""

    def close(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def account(self, security="tls"):
        """The outgoing server's account_set arguments."""
        return {"smtp_host": self.host, "smtp_security": security,
                "smtp_port": self.smtps_port if security == "tls" else self.submission_port}
