"""The Core's side of the two-copies test: binds the helper's queues with
qbridge and answers every message, as the Core does."""
import qbridge


def run(context, to_core, to_ui):
    # The module's copy of the queue library has its own state: the helper
    # having initialised its copy does not initialise this one.
    try:
        qbridge.json_msg_queue(qptr=to_core)
    except qbridge.NotInitializedError:
        pass
    else:
        raise AssertionError("qbridge shares the helper's copy of the queue library")

    assert qbridge.init(context) == context
    incoming = qbridge.json_msg_queue(qptr=to_core)
    outgoing = qbridge.json_msg_queue(to_ui)
    handled = 0
    while (message := incoming.receiveMessage()) is not None:
        first, second, number = message
        assert outgoing.sendMessage(b"re: " + first, second, number + 1)
        handled += 1
    # The helper sees the close through its own copy.
    incoming.close()
    # Wrapped queues are the helper's: dropping the objects leaves them alone.
    del incoming, outgoing
    return handled
