"""Makes the stores of the build that kept no schema version (main at
90ddaf1), for the migration tests: that build's Core syncs a small generated
mailbox from a private Dovecot, a few messages flagged, four folders, some
messages with Cc.

    git worktree add /tmp/old-core 90ddaf1    # and build it into BUILD
    ZENNO_CORE_DIR=BUILD/lib/zenno/Core PYTHONPATH=localenv \
        /usr/bin/python3 core/tests/data/make_old_stores.py core/tests/data

writes "unversioned.db" (synced only) and "unversioned-searched.db" (synced,
then searched once: that build made its search index on the first search).
"""

import os
import shutil
import sys
import tempfile

from core_connection import Connection

import mailgen
from dovecot import Dovecot

MESSAGES = 40
SEED = 23


def make(server, out, search):
    with tempfile.TemporaryDirectory() as plugin_dir:
        core = Connection(plugin_dir)
        try:
            assert core.call("account_set", server.account())["ok"]
            reply = core.request("sync", {"name": "test", "password": server.password})
            assert reply["ok"], reply
            if search:
                found = core.call("search", {"query": "the"})
                assert found["ok"], found
        finally:
            core.disconnect()  # closes the store: its write-ahead log goes into the file
        shutil.copyfile(os.path.join(plugin_dir, "mail.db"), out)


def main(out_dir):
    with Dovecot() as server:
        server.fill(mailgen.mailbox(MESSAGES, seed=SEED))
        server.start()
        make(server, os.path.join(out_dir, "unversioned.db"), search=False)
        make(server, os.path.join(out_dir, "unversioned-searched.db"), search=True)


if __name__ == "__main__":
    main(sys.argv[1])
