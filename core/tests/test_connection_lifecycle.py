"""What a connection leaves behind once its thread has ended: each connection
runs on a new thread with a gevent hub of its own, as on the helper's core
threads."""

import gc

from conftest import Connection


def live_hubs():
    import gevent.hub

    gc.collect()
    return sum(1 for o in gc.get_objects() if isinstance(o, gevent.hub.Hub))


def test_ended_connections_leave_no_hub_behind(tmp_path):
    first = Connection(tmp_path)
    first.call("ping")
    first.disconnect()
    before = live_hubs()
    for n in range(20):
        connection = Connection(tmp_path)
        assert connection.call("echo", {"n": n}, request_id=n)["result"] == {"n": n}
        connection.disconnect()
    # A hub kept alive holds its loop's frames and through them the
    # connection's objects: about 14 KB a connection.
    assert live_hubs() == before
