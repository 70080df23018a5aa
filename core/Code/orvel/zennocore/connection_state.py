"""Whether the Core reaches each account's server, told to the page as an
unsolicited `connection` answer whenever it changes: "online"; "connecting"
with `next_try` (epoch seconds) while it waits to try again; "offline" with
the `error` when trying again cannot help (a refused login or certificate).
Each carries `last_sync`, when a sync last completed (epoch seconds, or
None). A sync alone only updates `last_sync`: the page asks for it with
`connection_try` or gets it with the next change. "Try now" cuts every
wait of the account short."""

import time

import gevent.event


class ConnectionStates:
    def __init__(self, send_unsolicited):
        self._send = send_unsolicited
        self._states = {}
        self._wakes = {}

    def get(self, account):
        return dict(self._states.get(account) or {"account": account, "state": "unknown",
                                                  "last_sync": None})

    def _set(self, account, state, **fields):
        entry = {"account": account, "state": state,
                 "last_sync": (self._states.get(account) or {}).get("last_sync")}
        entry.update(fields)
        before = self._states.get(account)
        self._states[account] = entry
        if before is None or dict(before, last_sync=None) != dict(entry, last_sync=None):
            self._send("connection", dict(entry))

    def online(self, account, synced=False):
        fields = {"last_sync": time.time()} if synced else {}
        self._set(account, "online", **fields)

    def connecting(self, account, next_try, error):
        self._set(account, "connecting", next_try=next_try, error=error)

    def offline(self, account, error):
        self._set(account, "offline", error=error)

    def wait(self, account, seconds):
        """Sleeps up to `seconds`; True when "Try now" ended it early."""
        wake = self._wakes.setdefault(account, gevent.event.Event())
        woken = wake.wait(seconds)
        wake.clear()
        return woken

    def try_now(self, account):
        self._wakes.setdefault(account, gevent.event.Event()).set()
