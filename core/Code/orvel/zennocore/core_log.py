"""Lines of the Core's output (python-debug.log in the plug-in directory)."""

import sys


def log(text):
    """Writes one line; outside text in it (names, server replies) has its
    control characters escaped, so it cannot forge a line."""
    sys.stderr.write("zennocore: %s\n" % text.encode("unicode_escape").decode("ascii"))
    sys.stderr.flush()
