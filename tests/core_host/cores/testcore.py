"""Serving loop of the tests' small Cores.

Binds the helper's queues, waits on the signal socket with a plain blocking
read, hands each request to a handler and returns once the incoming queue is
closed, as the helper expects of every Core.
"""

import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))
_MODULES = os.path.join(os.path.dirname(_HERE), "modules")
if _MODULES not in sys.path:
    sys.path.append(_MODULES)

import qbridge  # noqa: E402


def serve(args, handler):
    """args: the twelve values of launch_main; handler(op, text, number) -> reply or None."""
    context, ui_to_core, core_to_ui, signal_fd = args[8], args[9], args[10], args[11]
    if qbridge.init(context) != context:
        raise RuntimeError("qbridge refused the helper's allocator context")
    incoming = qbridge.json_msg_queue(qptr=ui_to_core)
    outgoing = qbridge.json_msg_queue(qptr=core_to_ui)
    while True:
        while True:
            message = incoming.receiveMessage()
            if message is None:
                break
            reply = handler(*message)
            if reply == "close":
                outgoing.close()
                continue
            if reply is not None:
                outgoing.sendMessage(*reply)
        if not incoming.is_open():
            return
        if not os.read(signal_fd, 4096):
            return
