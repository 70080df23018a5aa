"""A watch: a connection of its own that keeps a folder in IDLE and, for the
INBOX, follows the account's other folders: through NOTIFY (RFC 5465) where
the server offers it, whose STATUS responses name the folder that changed,
else with a STATUS round every few minutes (`status_interval`), syncing only
those whose UIDNEXT, MESSAGES, UIDVALIDITY or HIGHESTMODSEQ moved. Each
change goes to the page as `new_mail`.

A connection that fails is tried again after a backoff (backoff.py), and
each (re)connection syncs the folder and does a STATUS round first, so what
arrived meanwhile (or everything, when the server was down from the start)
comes in. A refused login or certificate ends the watch: trying again cannot
help, and the page is told (connection state offline, `watch_ended`).
"""

import time

import gevent

from . import mailsync
from .backoff import Backoff
from .core_log import log
from .errors import RequestError
from .imap import CertificateRefused, CommandFailed, Idle, ImapError, mailbox_name, parse_reply
from .sync_settings import sync_settings

# Servers may end an IDLE after 30 minutes; it is renewed well before.
IDLE_RENEW_SECONDS = 20 * 60
_CHANGE_WORDS = (b"EXISTS", b"EXPUNGE", b"FETCH")
# The folder the page shows first, and whose new mail is announced.
INBOX = "INBOX"
# Changes in the selected folder come as usual; those of the others as STATUS.
NOTIFY_SET = (b"NOTIFY SET (selected (MessageNew MessageExpunge FlagChange)) "
              b"(personal (MessageNew MessageExpunge FlagChange))")


def _status_folder(response):
    """The folder an unsolicited STATUS response names, else None."""
    if response[2:9].upper() != b"STATUS ":
        return None
    items = parse_reply(response[9:], None)
    if not items or not isinstance(items[0], bytes):
        return None
    return mailbox_name(items[0])[0]


def _changed(response):
    words = response.split(b" ", 3)
    if len(words) >= 2 and words[1].upper() == b"VANISHED":
        return True
    return len(words) >= 3 and words[2].upper() in _CHANGE_WORDS


class Follower:
    def __init__(self, mail, account, password, folder, ready):
        self.mail = mail
        self.account = account
        self.name = account["name"]
        self.password = password
        self.folder = folder
        self.ready = ready
        self.settings = sync_settings(mail.plugin_dir)
        self.backoff = Backoff(self.settings["backoff_cap"])
        self.others = folder.upper() == INBOX

    def run(self):
        states = self.mail.states
        while True:
            client = None
            try:
                client = self.mail.login(self.account, self.password)
                self._connected(client)
            except (CertificateRefused, RequestError, ImapError) as exc:
                if isinstance(exc, ImapError) and not isinstance(exc, CommandFailed) and \
                        not self.mail.is_final(exc):
                    wait = self.backoff.next()
                    states.connecting(self.name, time.time() + wait, str(exc))
                    log("%s: %s; trying again in %.1f s" % (self.folder, exc, wait))
                    if not self.ready.ready():
                        self.ready.set({"watching": self.folder, "connection": "connecting"})
                    if client is not None:
                        client.close()
                        client = None
                    states.wait(self.name, wait)
                    continue
                if not isinstance(exc, CommandFailed):
                    states.offline(self.name, str(exc))
                if not self.ready.ready():
                    self.ready.set_exception(exc)
                else:
                    self.mail.send_unsolicited("watch_ended", {
                        "account": self.name, "folder": self.folder, "error": str(exc)})
                return
            finally:
                if client is not None:
                    client.logout()

    def _synced(self):
        self.mail.states.online(self.name, synced=True)
        self.mail.prefetch.start(self.account, self.password)

    def _sync(self, client, folder):
        with self.mail.folder_lock(self.name, folder):
            counts = mailsync.sync_folder(client, self.mail.store(), self.name, folder)
        if self.ready.ready():
            # Before its answer the watch is the page's sync: the page reads
            # the store when the answer comes.
            self.mail.announce(self.name, folder, counts)
        return counts

    def _notify(self, client):
        """Whether the server tells of the other folders' changes by itself."""
        if "NOTIFY" not in client.capabilities:
            return False
        try:
            client.command(NOTIFY_SET)
        except CommandFailed as exc:
            log("NOTIFY refused: %s" % exc)
            return False
        return True

    def _connected(self, client):
        self._sync(client, self.folder)
        notified = self.others and self._notify(client)
        if self.others:
            self._round(client)
        self._synced()
        self.backoff.reset()
        next_round = time.monotonic() + self.settings["status_interval"]
        idle = Idle(client)
        if not self.ready.ready():
            self.ready.set({"watching": self.folder})
        while True:
            wait = IDLE_RENEW_SECONDS
            if self.others and not notified:
                wait = max(0.0, min(wait, next_round - time.monotonic()))
            response = idle.wait(wait)
            if response is None:
                idle.done()
                if self.others and not notified and time.monotonic() >= next_round:
                    self._round(client)
                    next_round = time.monotonic() + self.settings["status_interval"]
                    self._synced()
                idle = Idle(client)
                continue
            other = _status_folder(response) if notified else None
            if other is None and not _changed(response):
                continue
            # Let a burst of changes arrive before the folder is synced.
            gevent.sleep(0.05)
            others = {other} if other is not None and other != self.folder else set()
            idle.done(lambda data: others.add(_status_folder(data)))
            for folder in sorted(f for f in others if f and f != self.folder):
                try:
                    self._sync(client, folder)
                except CommandFailed as exc:
                    log("%s: not followed: %s" % (folder, exc))
            self._sync(client, self.folder)
            self._synced()
            idle = Idle(client)

    def _round(self, client):
        """STATUS of every other folder; those that moved are synced, and the
        watched folder is selected again."""
        store = self.mail.store()
        items = b"UIDNEXT MESSAGES UIDVALIDITY"
        if client.enable_modseq():
            items += b" HIGHESTMODSEQ"
        for folder in self.mail.refresh_folders(client, self.name):
            if folder == self.folder:
                continue
            try:
                status = client.status(folder, items)
                state = store.folder_state(self.name, folder)
                if state is None or state["uidvalidity"] is None or \
                        status.get("uidvalidity") != state["uidvalidity"] or \
                        status.get("uidnext") != state["uidnext"] or \
                        status.get("highestmodseq", state.get("highestmodseq")) != \
                        state.get("highestmodseq") or \
                        status.get("messages") != store.count(folder, self.name):
                    self._sync(client, folder)
            except CommandFailed as exc:
                log("%s: not followed: %s" % (folder, exc))
        if client.selected != self.folder:
            self._sync(client, self.folder)
