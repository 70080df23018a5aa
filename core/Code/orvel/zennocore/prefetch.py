"""The text parts of the newest messages fetched ahead, after a sync, so that they
open without the server later: the messages of the last `prefetch_days`
with nothing kept, newest first, one at a time on the account's held
session. Between two messages the session is free, so a request of the
user waits for one message at most; a server that cannot be reached ends
the round, and the next sync starts another."""

import time

import gevent

from . import kept_bodies
from .core_log import log
from .errors import RequestError
from .imap import ImapError
from .sync_settings import sync_settings

PAUSE = 0.05  # seconds between two messages
BATCH = 50


class Prefetcher:
    def __init__(self, mail):
        self.mail = mail
        self._rounds = {}
        self._tried = {}  # account: ids with no text to keep

    def start(self, account, password=None):
        running = self._rounds.get(account["name"])
        if running is None or running.dead:
            self._rounds[account["name"]] = gevent.spawn(self._round, account, password)

    def stop(self):
        rounds, self._rounds = list(self._rounds.values()), {}
        gevent.killall(rounds, block=True, timeout=5)

    def _round(self, account, password):
        name = account["name"]
        store = self.mail.store()
        since = time.time() - sync_settings(self.mail.plugin_dir)["prefetch_days"] * 86400
        tried = self._tried.setdefault(name, set())
        while True:
            ids = [i for i in kept_bodies.unkept_recent(store, name, since, BATCH + len(tried))
                   if i not in tried][:BATCH]
            if not ids:
                return
            for message_id in ids:
                tried.add(message_id)
                try:
                    row = store.get_message(message_id)
                    with self.mail.session(account, password) as client:
                        # Plain and HTML: the reading pane shows the HTML.
                        for part in self.mail.parts(client, row):
                            if part["type"].startswith("text/") and not part["attachment"]:
                                self.mail.body(client, row, part["part"])
                except ImapError as exc:  # the server cannot be reached, among others
                    log("fetching ahead stopped: %s" % exc)
                    tried.discard(message_id)
                    return
                except RequestError:
                    continue  # gone meanwhile, or nothing to show
                gevent.sleep(PAUSE)
