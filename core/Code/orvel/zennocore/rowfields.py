"""The fields of a synced message's row, in the order of its values: the
store's column names. fetchparse builds the same row natively and names its
fields in fetchparse.ROW_FIELDS, which a test holds to this list; a new field
is one name here, its value in both builders and a migration adding the
column."""

ROW_FIELDS = ("account", "folder", "uid", "flags", "seen", "flagged", "message_id", "subject",
              "from_name", "from_addr", "to_addrs", "cc", "date", "sent_at", "size",
              "attachments", "structure")

# Positions, for the sync's hot path.
UID = ROW_FIELDS.index("uid")
SUBJECT = ROW_FIELDS.index("subject")
FROM_NAME = ROW_FIELDS.index("from_name")
ATTACHMENTS = ROW_FIELDS.index("attachments")
STRUCTURE = ROW_FIELDS.index("structure")


def row(**values):
    """A row from its values by name; every field must be given."""
    if len(values) != len(ROW_FIELDS):
        raise TypeError("a row has the fields %s, not %s" % (ROW_FIELDS, sorted(values)))
    return tuple(values[name] for name in ROW_FIELDS)
