"""How long to wait before the next try at a server that did not answer:
from a second, doubling up to a cap, each wait drawn a little short of its
step at random so that clients cut off together do not return together."""

import random

FIRST = 1.0
CAP = 60.0
JITTER = 0.25  # a wait is 75 % to 100 % of its step


class Backoff:
    def __init__(self, cap=CAP, first=FIRST, rand=random.random):
        self.cap = max(float(cap), first)
        self.first = first
        self._rand = rand
        self._step = first

    def next(self):
        """The seconds to wait now; the step after it doubles."""
        wait = self._step * (1 - JITTER * self._rand())
        self._step = min(self._step * 2, self.cap)
        return wait

    def reset(self):
        self._step = self.first
