"""A second sync after another client changed flags and expunged messages:
with QRESYNC the changes come with the SELECT, with CONDSTORE alone from a
CHANGEDSINCE fetch, without either from every known message's flags; the
store ends the same each way."""

import pytest

from withheld import dovecot_without

MODES = {
    "qresync": ((), b"(QRESYNC ("),
    "condstore": (("QRESYNC",), b"(CHANGEDSINCE "),
    "plain": (("QRESYNC", "CONDSTORE"), b"(UID FLAGS)"),
}


def server_state(imap):
    imap.select("INBOX")
    _, data = imap.uid("FETCH", "1:*", "(UID FLAGS)")
    out = {}
    for line in data:
        text = line.decode()
        uid = int(text.split("UID ")[1].split()[0].rstrip(")"))
        out[uid] = ("\\Seen" in text, "\\Flagged" in text)
    return out


def stored_state(core):
    rows = core.call("list_messages", {"folder": "INBOX", "limit": 1000})["result"]
    return {row["uid"]: (row["seen"], row["flagged"]) for row in rows}


@pytest.mark.parametrize("mode", MODES)
def test_a_resync_takes_the_changes_another_client_made(core, sent_commands, mode):
    withheld, marker = MODES[mode]
    with dovecot_without(withheld) as server:
        assert core.call("account_set", server.account())["ok"]
        args = {"name": "test", "password": server.password, "folders": ["INBOX"]}
        assert core.request("sync", args)["ok"]
        imap = server.client()
        imap.select("INBOX")
        uids = sorted(stored_state(core))
        imap.uid("STORE", "%d,%d" % (uids[0], uids[5]), "+FLAGS", "(\\Flagged \\Seen)")
        imap.uid("STORE", str(uids[7]), "-FLAGS", "(\\Seen)")
        imap.uid("STORE", "%d,%d" % (uids[2], uids[-1]), "+FLAGS", "(\\Deleted)")
        imap.expunge()
        del sent_commands[:]
        result = core.request("sync", args)["result"]
        assert stored_state(core) == server_state(imap)
        assert result["removed"] == 2 and result["changed"] >= 2, result
        assert any(marker in command for command in sent_commands), sent_commands
        if mode != "plain":
            # The changes came without reading every message's flags.
            assert not any(command.endswith(b"(UID FLAGS)") for command in sent_commands)
        # Nothing changed since: nothing is reported.
        again = core.request("sync", args)["result"]
        assert (again["new"], again["changed"], again["removed"]) == (0, 0, 0)
        imap.logout()
