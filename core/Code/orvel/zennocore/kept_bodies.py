"""Body parts kept in the store for reading without the server: each part
read is kept decoded under its message, up to the `kept_limit` bytes of all
of them, dropping the parts read longest ago first. A part larger than the
whole limit is not kept. The parts go with their message (a trigger)."""

import time


def kept_part(store, message_id, part):
    """The kept bytes of one part, or None; reading it makes it the newest."""
    cursor = store.connection.cursor()
    rows = cursor.execute("SELECT data FROM kept_parts WHERE message = ? AND part = ?",
                          (message_id, part)).fetchall()
    if not rows:
        return None
    with store.writing() as cursor:
        cursor.execute("UPDATE kept_parts SET read_at = ? WHERE message = ? AND part = ?",
                       (time.time(), message_id, part))
    return bytes(rows[0][0])


def kept_numbers(store, message_id):
    """The part numbers kept of one message."""
    return {row[0] for row in store.connection.cursor().execute(
        "SELECT part FROM kept_parts WHERE message = ?", (message_id,))}


def keep_part(store, message_id, part, data, limit):
    if len(data) > limit:
        return
    with store.writing() as cursor:
        cursor.execute("INSERT OR REPLACE INTO kept_parts (message, part, data, size, read_at) "
                       "VALUES (?, ?, ?, ?, ?)", (message_id, part, data, len(data), time.time()))
        total = cursor.execute("SELECT coalesce(sum(size), 0) FROM kept_parts").fetchall()[0][0]
        if total > limit:
            # Newest first, the parts past the limit go.
            cursor.execute(
                "DELETE FROM kept_parts WHERE rowid IN (SELECT rowid FROM (SELECT rowid, "
                "sum(size) OVER (ORDER BY read_at DESC, rowid DESC) AS upto FROM kept_parts) "
                "WHERE upto > ?)", (limit,))


def unkept_recent(store, account, since, limit):
    """Ids of an account's messages sent since `since` (epoch seconds) with no
    part kept, newest first."""
    return [row[0] for row in store.connection.cursor().execute(
        "SELECT m.id FROM messages m WHERE m.account = ? AND m.sent_at >= ? AND NOT EXISTS "
        "(SELECT 1 FROM kept_parts k WHERE k.message = m.id) ORDER BY m.sent_at DESC LIMIT ?",
        (account, since, limit))]
