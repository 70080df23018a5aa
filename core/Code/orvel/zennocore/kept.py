"""Values worth keeping between messages: a mailbox repeats its senders, days
and zones. Each store is a plain dictionary that starts over when it is full,
so a mailbox of unusual variety costs one dictionary's worth of memory."""

LIMIT = 4096


def kept(store, key, compute, *args):
    """store[key], computed as compute(*args) the first time."""
    try:
        return store[key]
    except KeyError:
        pass
    value = compute(*args)
    if len(store) >= LIMIT:
        store.clear()
    store[key] = value
    return value
