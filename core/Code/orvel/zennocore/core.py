"""Request dispatch of the reference Core.

A request is (operation, JSON arguments, request id); the answer is
(operation, JSON result, request id) where the result is {"ok": true,
"result": ...} or {"ok": false, "error": "..."}. Which operations there
are, their arguments and whether they reach the server is declared in
registry.py; "ping" answers with its arguments unchanged, so a page can
measure the round trip.
"""

import json
import os
import sys
import time

import gevent

from . import attachments
from . import client_ops
from . import codecs_ops
from . import fetch
from . import headers
from . import registry
from .errors import RequestError
from .imap import ImapError
from .mailops import MailService
from .mailstore import MailStore
from .message_actions import MessageActions
from .open_message import MessageOpener
from .outbox import Sender
from .smtp import SmtpError
from .suggest import Suggestions
from .templates import Templates


def _text(value):
    return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)


class Core:
    def __init__(self, script_path, plugin_dir, first_text, second_text, base_url, debug,
                 console, components_dir, core_dir):
        self.script_path = script_path
        self.plugin_dir = plugin_dir
        self.first_text = first_text
        self.second_text = second_text
        self.base_url = base_url
        self.debug = debug
        self.console = console
        self.components_dir = components_dir
        self.core_dir = core_dir
        self.wants_close = False
        self.handled = 0
        self.started = time.time()
        self._store = None
        self._outgoing = None
        self._tasks = set()
        # Opened attachments a crashed run left behind.
        attachments.clear_opened(plugin_dir)
        self.mail = MailService(self._mail_store, self.send_unsolicited, plugin_dir)
        # Measurements for the host's benchmark: requests dropped unanswered,
        # and arrival times of timed pings.
        self.sunk = 0
        self._arrivals = []
        client = client_ops.ClientOperations(self._mail_store, self.mail, plugin_dir)
        self.sender = Sender(self._mail_store, self.mail, plugin_dir, self.send_unsolicited)
        self.mail.on_unlock = self.sender.kick
        self._operations = registry.bind({
            "core": self, "mail": self.mail, "client": client, "headers": headers,
            "fetch": fetch, "codecs": codecs_ops,
            "opener": MessageOpener(self.mail),
            "actions": MessageActions(self.mail, self._mail_store, self.send_unsolicited),
            "send": self.sender, "templates": Templates(self.mail),
            "suggest": Suggestions(self._mail_store, self.mail)})
        # Answered from the raw message, before any JSON is read.
        self._raw = {name.encode(): handler for name, (operation, handler)
                     in self._operations.items() if operation.raw}

    # -- dispatch ---------------------------------------------------------

    def attach(self, outgoing):
        """The queue that answers of server operations and unsolicited
        answers go to, once they are ready."""
        self._outgoing = outgoing

    def handle(self, operation, arguments, request_id):
        """Answers one request: returns the reply triple, or None when there is
        no answer now (a sink, or an operation that answers later)."""
        self.handled += 1
        raw = self._raw.get(operation)
        if raw is not None:
            return raw(operation, arguments, request_id)
        name = _text(operation)
        known = self._operations.get(name)
        if known is None:
            return self._reply(name, request_id, error="unknown operation: %s" % name)
        declared, handler = known
        try:
            args = declared.checked(arguments)
        except RequestError as exc:
            return self._reply(name, request_id, error=str(exc))
        # Operations that reach the server run in a greenlet each and answer
        # when they are done, so they never hold up the others.
        if declared.server and self._outgoing is not None:
            task = gevent.spawn(self._run_later, name, handler, args, request_id)
            self._tasks.add(task)
            task.link(self._tasks.discard)
            return None
        return self._run(name, handler, args, request_id)

    def _run(self, name, handler, args, request_id):
        try:
            return self._reply(name, request_id, result=handler(args))
        except (RequestError, ImapError, SmtpError) as exc:
            return self._reply(name, request_id, error=str(exc))
        except (ValueError, TypeError, KeyError, OSError) as exc:
            return self._reply(name, request_id, error=str(exc) or exc.__class__.__name__)
        except Exception as exc:  # keep serving whatever one request does
            return self._reply(name, request_id, error="%s: %s" % (exc.__class__.__name__, exc))

    def _run_later(self, name, handler, args, request_id):
        self.send(self._run(name, handler, args, request_id))

    @staticmethod
    def _reply(name, request_id, result=None, error=None):
        reply = {"ok": False, "error": error} if error is not None else \
            {"ok": True, "result": result}
        return (name, json.dumps(reply, separators=(",", ":")), request_id)

    def send(self, reply):
        if self._outgoing is None:
            return
        try:
            self._outgoing.sendMessage(*reply)
        except Exception:  # the page has gone; nobody is left to tell
            pass

    def send_unsolicited(self, operation, result):
        """An answer to no request: request id 0."""
        self.send(self._reply(operation, 0, result=result))

    def stop_tasks(self):
        """Ends the server operations and watches of the connection."""
        self.sender.close()
        self.mail.close()
        tasks, self._tasks = self._tasks, set()
        gevent.killall(list(tasks), block=True, timeout=5)

    def close(self):
        self.mail.close()
        if self._store is not None:
            self._store.close()
            self._store = None
        attachments.clear_opened(self.plugin_dir)

    # -- operations -------------------------------------------------------

    def raw_ping(self, operation, arguments, request_id):
        return (operation, arguments, request_id)

    def raw_sink(self, operation, arguments, request_id):
        self.sunk += 1
        return None

    def raw_timed_ping(self, operation, arguments, request_id):
        self._arrivals.append(time.perf_counter_ns())
        return (operation, arguments, request_id)

    @staticmethod
    def op_echo(args):
        return args

    def op_version(self, args):
        version_file = os.path.join(self.core_dir, "version.txt")
        with open(version_file, "r", encoding="utf-8") as handle:
            version = handle.readline().strip()
        return {
            "version": version,
            "python": sys.version.split()[0],
            "target": getattr(sys, "orvel_target", None),
            "arch": getattr(sys, "orvel_arch", None),
            "darwinver": getattr(sys, "darwinver", None),
            "optimize": sys.flags.optimize,
            "plugin_dir": self.plugin_dir,
            "base_url": self.base_url,
            "texts": [self.first_text, self.second_text],
            "debug": self.debug,
            "console": self.console,
            "script": self.script_path,
        }

    def op_stats(self, args):
        return {"handled": self.handled, "uptime": time.time() - self.started}

    def op_sink_count(self, args):
        sunk, self.sunk = self.sunk, 0
        return {"sunk": sunk}

    def op_timing(self, args):
        """Gaps between consecutive timed pings: each is one round trip of a page
        that sends the next ping when the answer to the last one arrives."""
        arrivals, self._arrivals = self._arrivals, []
        gaps = sorted(b - a for a, b in zip(arrivals, arrivals[1:]))
        if not gaps:
            return {"count": 0}
        return {
            "count": len(gaps),
            "median_us": gaps[len(gaps) // 2] / 1000.0,
            "p99_us": gaps[min(len(gaps) - 1, (len(gaps) * 99) // 100)] / 1000.0,
            "mean_us": sum(gaps) / len(gaps) / 1000.0,
        }

    def op_quit(self, args):
        self.wants_close = True
        return {"closing": True}

    def _mail_store(self):
        if self._store is None:
            self._store = MailStore(os.path.join(self.plugin_dir, "mail.db"))
        return self._store

    def op_import_mbox(self, args):
        return self._mail_store().import_mbox(args["path"], folder=args["folder"])

    def op_list_messages(self, args):
        return self._mail_store().list_messages(
            folder=args.get("folder"), limit=args["limit"], offset=args["offset"],
            order=args["order"], account=args.get("account"))

    def op_get_message(self, args):
        return self._mail_store().get_message(args["id"])

    def op_count_messages(self, args):
        return self._mail_store().count(folder=args.get("folder"), account=args.get("account"))
