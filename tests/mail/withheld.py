"""A private Dovecot that withholds some of its capabilities, for the paths
the Core takes on servers without them."""

import contextlib

import mailgen
from dovecot import Dovecot

# Dovecot 2.3's own list after login.
DOVECOT_CAPABILITIES = (
    "IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE SORT SORT=DISPLAY THREAD=REFERENCES "
    "THREAD=REFS THREAD=ORDEREDSUBJECT MULTIAPPEND URL-PARTIAL CATENATE UNSELECT CHILDREN "
    "NAMESPACE UIDPLUS LIST-EXTENDED I18NLEVEL=1 CONDSTORE QRESYNC ESEARCH ESORT SEARCHRES "
    "WITHIN CONTEXT=SEARCH LIST-STATUS BINARY MOVE SNIPPET=FUZZY PREVIEW=FUZZY PREVIEW "
    "STATUS=SIZE SAVEDATE LITERAL+ NOTIFY SPECIAL-USE").split()


@contextlib.contextmanager
def dovecot_without(withheld=(), messages=40, seed=7):
    """A started server with generated mail that does not offer `withheld`."""
    with Dovecot() as server:
        if withheld:
            offered = [c for c in DOVECOT_CAPABILITIES if c not in withheld]
            with open(server.config, "a") as conf:
                conf.write("protocol imap {\n  imap_capability = %s\n}\n" % " ".join(offered))
        server.fill(mailgen.mailbox(messages, seed=seed))
        server.start()
        yield server
