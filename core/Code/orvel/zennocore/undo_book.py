"""Undo tokens: what an action did, kept for UNDO_SECONDS. A token lapses
when a later action touches one of the same messages or folders (its
places), so an undo never puts back what the user has changed since."""

import secrets
import time

UNDO_SECONDS = 10.0


class UndoBook:
    def __init__(self, clock=time.monotonic):
        self._clock = clock
        self._records = {}
        self._owner = {}  # place: the token that last acted on it

    def add(self, record, places):
        """A token for the record; `places` are what the action left behind
        (("m", account, folder, uid) or ("f", account, folder))."""
        self._expire()
        token = secrets.token_hex(8)
        self._records[token] = (self._clock() + UNDO_SECONDS, record, tuple(places))
        for place in places:
            self._owner[place] = token
        return token

    def touch(self, places):
        """A later action acts on these places: older tokens on them lapse."""
        for place in places:
            self._owner.pop(place, None)

    def take(self, token):
        """The record if the token may still be undone (and forgets it), else None."""
        self._expire()
        entry = self._records.pop(token, None)
        if entry is None:
            return None
        _, record, places = entry
        if not all(self._owner.get(place) == token for place in places):
            return None
        for place in places:
            del self._owner[place]
        return record

    def forget(self, predicate):
        for token in [t for t, (_, record, _) in self._records.items() if predicate(record)]:
            del self._records[token]

    def _expire(self):
        now = self._clock()
        for token in [t for t, (until, _, _) in self._records.items() if until < now]:
            _, _, places = self._records.pop(token)
            for place in places:
                if self._owner.get(place) == token:
                    del self._owner[place]
