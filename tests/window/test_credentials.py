"""The password the page gives once (account_unlock), held by the Core in
memory for logins without one, and auth_needed when it does not serve."""


def auth_needed(connection):
    return [reply["result"] for name, reply in connection.unsolicited if name == b"auth_needed"]


def test_held_password_logs_in_for_requests_without_one(synced, server):
    # account_set ends the session, so the next request logs in afresh.
    assert synced.call("account_set", server.account())["ok"]
    refused = synced.request("sync", {"name": "test"})
    assert refused == {"ok": False, "error": "a password is needed to log in"}
    assert auth_needed(synced) == [{"account": "test",
                                    "error": "a password is needed to log in"}]

    assert synced.call("account_unlock", {"name": "test", "password": server.password}) == \
        {"ok": True, "result": {"name": "test"}}
    assert synced.request("sync", {"name": "test"})["ok"]
    watch = synced.request("watch", {"name": "test", "folder": "INBOX"})
    assert watch == {"ok": True, "result": {"watching": "INBOX"}}
    assert len(auth_needed(synced)) == 1

    # New settings forget the password given for the old ones.
    assert synced.call("account_set", server.account())["ok"]
    assert not synced.request("sync", {"name": "test"})["ok"]
    assert len(auth_needed(synced)) == 2


def test_refused_held_password_asks_the_page_and_is_forgotten(synced, server):
    assert synced.call("account_set", server.account())["ok"]
    assert synced.call("account_unlock", {"name": "test", "password": "wrong"})["ok"]
    refused = synced.request("sync", {"name": "test"})
    assert not refused["ok"] and "Authentication failed" in refused["error"]
    assert auth_needed(synced) == [{"account": "test", "error": refused["error"]}]
    # Not tried on the server again.
    assert synced.request("sync", {"name": "test"})["error"] == "a password is needed to log in"

    # A password in the request is the request's own: a wrong one is no
    # question for the page, the right one logs in.
    del synced.unsolicited[:]
    assert not synced.request("sync", {"name": "test", "password": "wrong"})["ok"]
    assert synced.request("sync", {"name": "test", "password": server.password})["ok"]
    assert auth_needed(synced) == []


def test_unlock_names_an_account_that_is_set_up(synced, server):
    reply = synced.call("account_unlock", {"name": "other", "password": server.password})
    assert reply == {"ok": False, "error": "no account other"}
