"""Every operation of the Core, in one place: its name, whether it reaches the
mail server (and so runs in a greenlet of its own), its arguments with their
types, which of them are required and their defaults, its handler, and what
it answers. The dispatcher checks a request against this before a handler
runs, and core/README.md's tables are generated from it.

Handlers are named, not imported ("mail.sync": the `sync` method of the
Core's mail service), so that this module loads without the Core's native
modules, as the README's generator loads it.
"""

import json

PRODUCT = "product"
DIAGNOSTIC = "diagnostic"
BENCHMARK = "benchmark"


def _is_integer(value):
    return isinstance(value, int) and not isinstance(value, bool)


# Strict: "20" is no number and true is no integer.
TYPES = {
    "string": lambda value: isinstance(value, str),
    "integer": _is_integer,
    "number": lambda value: _is_integer(value) or isinstance(value, float),
    "boolean": lambda value: isinstance(value, bool),
    "object": lambda value: isinstance(value, dict),
    "list of strings": lambda value: isinstance(value, list) and
    all(isinstance(item, str) for item in value),
    "list of integers": lambda value: isinstance(value, list) and
    all(_is_integer(item) for item in value),
    "list of objects": lambda value: isinstance(value, list) and
    all(isinstance(item, dict) for item in value),
}


class Arg:
    __slots__ = ("name", "kind", "required", "default", "doc")

    def __init__(self, name, kind, doc="", required=False, default=None):
        assert kind in TYPES, kind
        self.name = name
        self.kind = kind
        self.required = required
        self.default = default
        self.doc = doc


def need(name, kind, doc=""):
    return Arg(name, kind, doc, required=True)


def may(name, kind, doc="", default=None):
    return Arg(name, kind, doc, default=default)


class Operation:
    __slots__ = ("name", "handler", "args", "result", "server", "kind", "raw")

    def __init__(self, name, handler, args=(), result="", server=False, kind=PRODUCT,
                 raw=False):
        self.name = name
        self.handler = handler
        self.args = tuple(args)
        self.result = result
        self.server = server
        self.kind = kind
        # Answered from the raw message, before any JSON is read.
        self.raw = raw

    def checked(self, text):
        """The request's arguments from their JSON text, checked and with the
        defaults filled in; RequestError names what is wrong."""
        from .errors import RequestError

        try:
            args = json.loads(text.decode("utf-8")) if text else {}
        except ValueError as exc:
            raise RequestError("the arguments of %s are not JSON: %s" % (self.name, exc))
        if not isinstance(args, dict):
            raise RequestError("the arguments of %s must be a JSON object" % self.name)
        for arg in self.args:
            value = args.get(arg.name)
            if value is None:
                # null counts as left out.
                if arg.required:
                    raise RequestError("%s needs %s" % (self.name, arg.name))
                args.pop(arg.name, None)
                if arg.default is not None:
                    args[arg.name] = arg.default
            elif not TYPES[arg.kind](value):
                raise RequestError("%s of %s must be %s %s, not %s" % (
                    arg.name, self.name, "an" if arg.kind[0] in "aeiou" else "a", arg.kind,
                    _json_kind(value)))
        return args


def _json_kind(value):
    if isinstance(value, bool):
        return "a boolean"
    if isinstance(value, (int, float)):
        return "a number"
    if isinstance(value, str):
        return "a string"
    if isinstance(value, list):
        return "a list"
    return "an object"


_PASSWORD = may("password", "string",
                "the account's password; without it the one `account_unlock` gave")
_ID = need("id", "integer", "a message's id")
_IDS = may("ids", "list of integers", "messages' ids, from any folders of one account")
_IDS_NEEDED = need("ids", "list of integers", "messages' ids, from any folders of one "
                   "account")
_UNDONE = "`undo`: a token for `undo`, good for ten seconds"
_MOVED = (
    "`folder`, `moved`, `gone` (no longer on the server), `ids`, `undo`: one `UID MOVE` a "
    "folder (else `UID COPY`, `\\Deleted` and `UID EXPUNGE` of those, or without UIDPLUS "
    "the originals left flagged `\\Deleted` and out of the store), where each went read "
    "from `COPYUID`; while the server cannot be reached: `pending: true`, the store changed "
    "at once and the action sent in order once a session logs in")

_MESSAGE_FIELDS = [
    need("account", "string"), _PASSWORD,
    may("to", "list of strings", "\"Name <address>\" or a bare address"),
    may("cc", "list of strings"), may("bcc", "list of strings", "only the Sent copy shows them"),
    may("subject", "string"), may("text", "string"),
    may("attachments", "list of objects", "each a local `path`, or `id` and `part` of a "
        "stored message"),
    may("reply_to", "integer", "the id of the message answered"),
    may("forward_of", "integer", "the id of the message forwarded"),
    may("in_reply_to", "string"), may("references", "string"),
    may("draft_id", "integer", "the UID in Drafts of the draft this replaces")]

OPERATIONS = [
    # -- the mail window's ----------------------------------------------------
    Operation("version", "core.op_version", result=(
        "`version` (from \"version.txt\"), `python`, the `sys` attributes `target`, `arch`, "
        "`darwinver`, `optimize`, `plugin_dir`, `base_url`, the two `texts` and the two flags "
        "of `startup`")),
    Operation("client_settings", "client.client_settings", result=(
        "the mail window's settings of the installation from \"settings/client.json\" in the "
        "plug-in directory: `trace`, `bench`, `scrollStep`, `account` (settings to pre-fill) "
        "and `connect` (connect with the keyring's password at once), each only when of its "
        "kind; never a password; `{}` without the file")),
    Operation("account_get", "client.account_get", [
        may("name", "string", "default: the first account")],
        "the stored settings of the account (never a password)"),
    Operation("account_set", "mail.account_set", [
        need("name", "string"), need("host", "string"),
        may("port", "integer", "default 993 for \"tls\", else 143"),
        may("security", "string", "\"tls\": implicit TLS, \"starttls\", or \"none\": plain "
            "text, only to a loopback host", default="tls"),
        need("user", "string"), may("ca_file", "string"),
        may("timeout", "number", "seconds", default=30),
        may("smtp_host", "string", "the outgoing server; without it the account cannot send"),
        may("smtp_port", "integer", "default 465 for \"tls\", 587 for \"starttls\""),
        may("smtp_security", "string", "\"tls\", \"starttls\", or \"none\" only to a loopback "
            "host", default="tls"),
        may("smtp_user", "string", "default: `user`"), may("from_name", "string"),
        may("from_address", "string", "default: `user` when it is an address"),
        may("signature", "string")],
        "`name`; the account is stored (never a password), its session, if any, ends and the "
        "password `account_unlock` gave is forgotten"),
    Operation("account_unlock", "mail.account_unlock", [
        need("name", "string"), need("password", "string")],
        "`name`: the Core holds the password in memory (never on disk) for work that runs "
        "without a request of the page, and for requests that carry none; a login with it "
        "that the server refuses sends `auth_needed`"),
    Operation("account_test", "mail.account_test", [
        may("name", "string"), _PASSWORD,
        may("smtp_password", "string", "the outgoing server's, when not the same")],
        "`{\"ok\": true}` once logged in and out of the incoming server, with `outgoing: true` "
        "once logged in to the outgoing one too, when the account has one; `outgoing: false` with `outgoing_error` when only the outgoing "
        "login failed (mail can still be read); else the server's or the TLS error text",
        server=True),
    Operation("sync", "mail.sync", [
        may("name", "string"), _PASSWORD, may("folders", "list of strings", "server names")],
        "`folders` (each `name`, `messages`, `new`, `changed`, `removed`), the totals "
        "`messages`, `new`, `changed`, `removed`, and `seconds`", server=True),
    Operation("list_folders", "mail.list_folders", [may("name", "string")],
              "the account's folders from the last sync: `name` (the server's full mailbox "
              "name, which every operation takes), `delimiter`, `parent` (the `name` of the "
              "folder above it, or null), `display_name` (the name shown below the parent, "
              "without the personal namespace's prefix), `selectable` (false for a parent "
              "that cannot be opened, `\\Noselect`), `special_use` (`\\Sent`, `\\Trash`, ... "
              "or null), `uidvalidity`, `highest_uid`, `messages`, `unseen`"),
    Operation("list_messages", "core.op_list_messages", [
        may("account", "string", "default: the first account set up; every stored message "
            "when there is none"),
        may("folder", "string", "server name, e.g. \"INBOX\""),
        may("limit", "integer", default=50), may("offset", "integer", default=0),
        may("order", "string", "\"date\", \"-date\", \"subject\", \"from\" or \"id\"",
            default="date")],
        "rows with `id`, `account`, `folder`, `uid`, `subject`, `from_name`, `from_addr`, "
        "`cc`, `date`, `size`, `preview`, `attachments`, `seen`, `flagged` (rows come through "
        "`rowshim`, copies through `fastclone`)"),
    Operation("get_message", "core.op_get_message", [_ID],
              "the stored row of one message (`to_addrs` holds To, `cc` Cc), with `structure` "
              "(its leaf parts, or null until "
              "they are read: each `part`, `type`, `charset`, `encoding`, `size` as the server "
              "stores it, `filename`, `attachment`, `id` (the Content-ID without its angle "
              "brackets, which a `cid:` URL names; \"\" when none) and `disposition` "
              "(\"inline\", \"attachment\" or \"\"))"),
    Operation("count_messages", "core.op_count_messages", [
        may("account", "string"), may("folder", "string")], "the number of stored messages"),
    Operation("open_message", "opener.open_message", [
        _ID, _PASSWORD, may("part", "string", "a message/rfc822 part, e.g. \"2\": the "
                            "forwarded message it holds")],
              "what the reading pane shows, in one answer: `headers` (`subject`, `from_name`, "
              "`from_addr`, `to`, `cc`, `date`), `structure` (as `get_message`), `body` (as "
              "`get_body` without its attachments: the HTML part when there is one, else the "
              "plain text), `images` (for HTML: each Content-ID its HTML names as an image "
              "shown, a raster image part of at most 5 MiB, 20 MiB for all, as a `data:` URL), "
              "`inline` (the part numbers of those images), `attachments` (as `get_body`, "
              "with no signature), `signed` (\"smime\", \"openpgp\" or null: marked, not "
              "verified) and `invitation` (null, or the first event of its text/calendar part: "
              "`kind` (\"request\", \"reply\", \"cancel\", ...), `summary`, `location`, "
              "`organizer` {`name`, `address`}, `start` and `end` (ISO 8601 with offset; a "
              "date when `all_day`), `status`, `replies` (a reply's attendees with their "
              "`status`) and `part`); with `part`, the same of the forwarded message in that "
              "part, its parts numbered from it (\"2.1\", ...) for the other operations",
              server=True),
    Operation("get_body", "mail.get_body", [
        _ID, _PASSWORD, may("part", "string", "e.g. \"1.2\"")],
        "`text` of the part decoded to Unicode (HTML as it is), its `part`, `type`, `size` "
        "(decoded bytes), and `attachments` (each with the `safe_name` `open_attachment` "
        "writes it under, and `kept`: whether it is kept for reading without the server); without `part`, the first plain-text part, else the first HTML "
        "part; a part that is not text comes as Base64 `data`; a part past `part_limit` "
        "comes as `too_large: true` with its `size` and no text", server=True),
    Operation("set_flags", "actions.set_flags", [
        may("id", "integer", "a message's id"), _IDS, _PASSWORD, may("seen", "boolean"),
        may("flagged", "boolean")],
        "with `id`: `id`, `seen`, `flagged`, `flags`: stored on the server (`UID STORE`) and "
        "then in the store, as the server answered; with `ids`: `changed`, one `UID STORE` a "
        "folder for the whole selection; one of `seen` and `flagged` is needed; both answer "
        + _UNDONE, server=True),
    Operation("move_messages", "actions.move_messages", [
        _IDS_NEEDED, need("folder", "string", "server name"), _PASSWORD],
        _MOVED, server=True),
    Operation("trash_messages", "actions.trash_messages", [
        _IDS_NEEDED, _PASSWORD, may("confirmed", "boolean", "the user agreed to delete the "
                                   "messages already in the Trash for good")],
        "as `move_messages`, to the `\\Trash` folder (found by attribute, then by name, made "
        "when missing); messages already in the Trash are deleted for good only with "
        "`confirmed` (else `needs_confirm`: how many, and nothing is done), `deleted` "
        "counts them (no undo)", server=True),
    Operation("archive_messages", "actions.archive_messages", [_IDS_NEEDED, _PASSWORD],
              "as `move_messages`, to the `\\Archive` folder, else one named \"Archive\" "
              "(made when missing)", server=True),
    Operation("junk_messages", "actions.junk_messages", [
        _IDS_NEEDED, may("junk", "boolean", "false: not junk", default=True), _PASSWORD],
        "as `move_messages`: junk to the `\\Junk` folder with the keyword `$Junk` (and "
        "without `$NotJunk`) where the server keeps keywords; not junk the other way round, "
        "out of the Junk folder to the Inbox", server=True),
    Operation("mark_all_read", "actions.mark_all_read", [
        may("account", "string"), need("folder", "string"), _PASSWORD],
        "`changed`, " + _UNDONE, server=True),
    Operation("create_folder", "actions.create_folder", [
        may("account", "string"), need("name", "string", "the new folder's own name"),
        may("parent", "string", "the folder it goes below; default: the top"), _PASSWORD],
        "`folder`: its server name, `undo`", server=True),
    Operation("rename_folder", "actions.rename_folder", [
        may("account", "string"), need("folder", "string"),
        need("name", "string", "its new own name, under the same parent"), _PASSWORD],
        "`folder`: its new server name (the folders below it follow), `undo`", server=True),
    Operation("delete_folder", "actions.delete_folder", [
        may("account", "string"), need("folder", "string"), _PASSWORD],
        "`folder`, `messages`: how many went to the Trash with it; `undo` makes it again "
        "with them; a folder that holds folders is refused", server=True),
    Operation("undo", "actions.undo", [need("token", "string"), _PASSWORD],
              "`undone`: the action of the token is put back (the messages in their folders "
              "with their flags); `ok: false` (\"nothing to undo\") once its ten seconds are "
              "over or the user acted on the same messages again", server=True),
    Operation("pending_actions", "actions.pending_actions", [may("name", "string")],
              "`pending`: the actions taken offline that the server has yet to get, in order "
              "(each `id`, `action`, `messages`); `dropped`: the notes of `action_dropped` "
              "since the last call"),
    Operation("watch", "mail.watch", [may("name", "string"), _PASSWORD, need("folder", "string")],
              "`watching`: the folder, once it is synced and in IDLE (for INBOX, the other "
              "folders followed through NOTIFY, else a STATUS round every `status_interval` "
              "seconds), or with "
              "`connection: \"connecting\"` when the server cannot be reached: the watch tries "
              "again with a backoff (1 s doubling to `backoff_cap`, 60 s), and each change "
              "arrives as `new_mail` with request id 0; a refused login or certificate fails it",
              server=True),
    Operation("connection_try", "mail.connection_try", [may("name", "string")],
              "the account's connection state (as `connection`); the watches waiting to try "
              "the server again try it now"),
    Operation("unwatch", "mail.unwatch", [may("name", "string"), need("folder", "string")],
              "`watching: false`"),
    Operation("search", "client.search", [
        need("query", "string", "words; each matches a word of the sender or the subject that "
             "begins with it, all must match"),
        may("account", "string"), may("folder", "string"),
        may("limit", "integer", default=200), may("offset", "integer", default=0)],
        "listing rows as `list_messages`, newest first (an SQLite FTS5 index; while it is "
        "filled after an upgrade, and where SQLite has no FTS5, the same matching row by "
        "row)"),
    Operation("unread_counts", "client.unread_counts", [
        may("name", "string", "default: the first account")],
        "`account`, `folders`: each folder of the last sync with its unseen messages (0 "
        "included), `total`"),
    Operation("save_attachment", "client.save_attachment", [
        _ID, need("part", "string", "a part of the message's structure"), _PASSWORD,
        need("path", "string", "absolute, in an existing folder")],
        "`path`, `size`: the decoded part written there, complete or not at all", server=True),
    Operation("open_attachment", "client.open_attachment", [
        _ID, need("part", "string"), _PASSWORD],
        "`path`, `size`, `type`: the decoded part written to \"Attachments/<id>/<name>\" in "
        "the plug-in directory (folder 0700, file 0600; the mail's file name made one "
        "harmless path component without bidi controls or marks, at most 255 bytes of UTF-8 "
        "with its extension kept; parts named alike numbered, \"name (2).ext\", so each part "
        "has a file of its own), for `Desktop.open`", server=True),
    Operation("send", "send.send", _MESSAGE_FIELDS + [
        may("smtp_password", "string", "the outgoing server's, when not the same")],
        "`message_id` and `id` once the outgoing server took it and the Sent copy is stored "
        "(`sent_copy_pending: true` when that failed: it is tried again, never the sending); "
        "`queued: true`, `id`, `reason` when it could not be sent now (it stays in the outbox "
        "and is tried again); an address that does not parse, no recipient, an unreadable "
        "attachment or a refusal by the server (5xx, naming the refused address) answer "
        "`ok: false`, and then nothing was sent", server=True),
    Operation("save_draft", "send.save_draft", _MESSAGE_FIELDS,
              "`draft_id` (its UID), `folder`, `message_id`: the draft is in the Drafts folder "
              "(special use `\\Drafts`, else the usual name, else made), and the one of "
              "`draft_id` is removed", server=True),
    Operation("reply_template", "templates.reply_template", [
        _ID, _PASSWORD, may("all", "boolean", "to everyone but the user")],
        "the compose view's fields: `to`, `cc`, `bcc`, `subject` (\"Re: \" once), `text` (the "
        "quoted text after \"On DATE, NAME wrote:\"), `in_reply_to`, `references`, "
        "`reply_to` (the id)", server=True),
    Operation("forward_template", "templates.forward_template", [_ID, _PASSWORD],
              "the compose view's fields: `subject` (\"Fwd: \" once), `text` (the original's "
              "header fields and text), `attachments` (each `id`, `part`, `name`, `size`), "
              "`forward_of`", server=True),
    Operation("draft_template", "templates.draft_template", [_ID, _PASSWORD],
              "a stored draft's fields to resume it: `to`, `cc`, `bcc`, `subject`, `text`, "
              "`attachments`, `draft_id`", server=True),
    Operation("address_suggest", "suggest.address_suggest", [
        need("prefix", "string"), may("account", "string"), may("limit", "integer", default=8)],
        "`name` and `address` pairs that start with the prefix (a word of the name, or the "
        "address): first those the user wrote to, by how often and how lately, then senders "
        "of stored mail"),
    Operation("list_outbox", "send.list_outbox", result=(
        "messages waiting in the outbox: `id`, `account`, `message_id`, `state` (\"queued\", "
        "\"sent\": waiting for its Sent copy, \"refused\"), `attempts`, `next_try`, `error`, "
        "`to`, `cc`, `bcc`, `subject`, `text`, `created`")),
    Operation("cancel_outbox", "send.cancel_outbox", [need("id", "integer")],
              "`id`, `cancelled`: the message leaves the outbox unsent"),
    Operation("quit", "core.op_quit", result=(
        "`{\"closing\": true}`; then the Core closes its outgoing queue and returns, so the "
        "page sees its connection drop")),

    # -- diagnostics: the Core's parts, reached from a page -------------------------
    Operation("echo", "core.op_echo", result="the arguments, unchanged", kind=DIAGNOSTIC),
    Operation("stats", "core.op_stats", result="requests handled, seconds since the connection "
              "started", kind=DIAGNOSTIC),
    Operation("parse_header", "headers.parse_header", [
        need("text", "string"), may("lowercase", "boolean")],
        "header name to list of values (`mimehdr.parse_header`)", kind=DIAGNOSTIC),
    Operation("parse_addresses", "headers.parse_addresses", [
        need("text", "string", "a whole header line")],
        "list of [name, address] (`mimehdr.parse_addresses`)", kind=DIAGNOSTIC),
    Operation("decode_header", "headers.decode_header", [need("text", "string")],
              "`words`: [text, charset] pairs; `text`: the value decoded to Unicode",
              kind=DIAGNOSTIC),
    Operation("parse_fetch", "fetch.parse_fetch", [need("text", "string"),
                                                   may("lines", "boolean")],
              "the nested lists of `fetchparse`; with `lines`, one FETCH reply a line "
              "summarised as `seq`, `uid`, `flags`, `size`", kind=DIAGNOSTIC),
    Operation("parse_fetch_file", "fetch.parse_fetch_file", [
        need("path", "string", "a transcript, one FETCH reply a line")],
        "`count`, `unseen`, `flagged`, `total_size`, `parse_seconds`", kind=DIAGNOSTIC),
    Operation("decode", "codecs.decode", [
        need("text", "string"),
        may("encoding", "string", "\"base64\" or \"quoted-printable\"", default="base64")],
        "`length` and `text` of the decoded bytes (`mailcodec`)", kind=DIAGNOSTIC),
    Operation("encode", "codecs.encode", [
        need("text", "string"),
        may("encoding", "string", "\"base64\" or \"json32\"", default="base64"),
        may("urlsafe", "boolean"), may("line_length", "integer", default=0),
        may("swizzle", "boolean")], "`text`", kind=DIAGNOSTIC),
    Operation("import_mbox", "core.op_import_mbox", [
        need("path", "string", "an mbox file"), may("folder", "string", default="INBOX")],
        "`imported` messages, `bytes`, `parse_seconds`, `store_seconds`", kind=DIAGNOSTIC),

    # -- round-trip benchmarks -----------------------------------------------------
    Operation("ping", "core.raw_ping", result="the arguments as sent, not parsed (the answer "
              "is not wrapped in `ok`)", kind=BENCHMARK, raw=True),
    Operation("sink", "core.raw_sink", result="no answer at all: counted only (one-way "
              "throughput)", kind=BENCHMARK, raw=True),
    Operation("sink_count", "core.op_sink_count",
              result="`sunk`: the `sink` requests since the last `sink_count`", kind=BENCHMARK),
    Operation("timed_ping", "core.raw_timed_ping", result="as `ping`, and the Core notes when "
              "it arrived", kind=BENCHMARK, raw=True),
    Operation("timing", "core.op_timing", result=(
        "gaps between consecutive `timed_ping` arrivals since the last `timing`: `count`, "
        "`median_us`, `p99_us`, `mean_us`; a page that sends each ping when the last answer "
        "arrives gets its round trip"), kind=BENCHMARK),
]

# Answers to no request: request id 0.
UNSOLICITED = [
    ("new_mail", "`account`, `folder`, `new`, `changed`, `removed`, `unseen` (the folder's "
     "unseen messages now), `messages` (listing rows of the new messages, newest first, at "
     "most 10), `notify` (true for INBOX and the folders of the `notify_folders` setting); "
     "the changes are in the store when it arrives"),
    ("watch_ended", "`account`, `folder`, `error`: the watch ended for good (a refused login "
     "or certificate, a folder that cannot be selected); `watch` starts it again"),
    ("connection", "`account`, `state` (\"online\"; \"connecting\" with `next_try`, epoch "
     "seconds, and the last `error`; \"offline\" with the `error` when trying again cannot "
     "help), `last_sync` (epoch seconds of the last completed sync, or null)"),
    ("action_dropped", "`account`, `action`, `messages`, `error`: an action taken offline "
     "no longer fitted (its messages were gone from the server) and was dropped"),
    ("outbox_refused", "`id`, `error`, `address`, `fields` (as `list_outbox`): a later try of "
     "a message in the outbox was refused by the outgoing server; it stays in the outbox, "
     "refused, for the page to bring back to the compose view"),
    ("auth_needed", "`account`, `error`: a login without a password in the request (with the "
     "one `account_unlock` gave, or none) failed; the request that needed it answers "
     "`ok: false` too, and the page asks the user"),
]

BY_NAME = {operation.name: operation for operation in OPERATIONS}
assert len(BY_NAME) == len(OPERATIONS), "an operation is declared twice"


def bind(targets):
    """{name: (operation, handler)}, each handler looked up in `targets`
    ({"mail": the mail service, ...}); a name that leads nowhere fails here,
    when the Core is made, not at the first request."""
    bound = {}
    for operation in OPERATIONS:
        owner, _, attribute = operation.handler.partition(".")
        bound[operation.name] = (operation, getattr(targets[owner], attribute))
    return bound
