"""The helper's end of a Core connection, with the assembled reference Core
run in this process: the Core's connection loop runs on a thread of its own,
as on the helper's core thread, and the test owns both queues and the signal
socket.

CTest puts this folder on PYTHONPATH; import it as `core_connection`.
"""

import json
import os
import socket
import sys
import threading
import time

CORE_DIR = os.environ.get("ZENNO_CORE_DIR") or os.path.join(
    os.environ.get("ZENNO_BUILD_DIR", "build"), "lib", "zenno", "Core")
sys.path[:0] = [os.path.join(CORE_DIR, "Code", "orvel"), os.path.join(CORE_DIR, "Code", "modules")]


class Connection:
    """The helper's end of one Core connection."""

    def __init__(self, plugin_dir):
        import qbridge
        from zennocore.connection import serve
        from zennocore.core import Core

        qbridge.init()
        self.to_core = qbridge.json_msg_queue()
        self.from_core = qbridge.json_msg_queue()
        self.helper_end, self.core_end = socket.socketpair()
        self.core = Core(script_path="startup.py", plugin_dir=str(plugin_dir), first_text="a",
                         second_text="b", base_url="zenno://app", debug=False, console=True,
                         components_dir=str(plugin_dir), core_dir=CORE_DIR)
        self.thread = threading.Thread(
            target=serve, args=(self.to_core, self.from_core, self.core_end.fileno(), self.core))
        self.unsolicited = []
        self.thread.start()

    def send(self, operation, arguments, request_id):
        assert self.to_core.sendMessage(operation, arguments, request_id)
        self.helper_end.send(b"\x01")

    def receive(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            message = self.from_core.receiveMessage()
            if message is not None:
                return message
            time.sleep(0.0005)
        raise AssertionError("no answer from the Core")

    def call(self, operation, arguments=None, request_id=1):
        self.send(operation, json.dumps(arguments or {}), request_id)
        name, reply, rid = self.receive()
        assert (name, rid) == (operation.encode(), request_id)
        return json.loads(reply)

    def disconnect(self):
        self.to_core.close()
        self.from_core.close()
        self.helper_end.send(b"\x01")
        self.thread.join(10)
        assert not self.thread.is_alive()
        self.core.close()
        self.helper_end.close()
        self.core_end.close()

    def receive_until(self, predicate, timeout=10.0):
        """Answers until one for which predicate(name, reply, id) holds; the
        others are kept in `unsolicited` when their id is 0, else dropped."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no such answer from the Core")
            name, reply, rid = self.receive(left)
            if predicate(name, reply, rid):
                return name, reply, rid
            if rid == 0:
                self.unsolicited.append((name, json.loads(reply)))

    def request(self, operation, arguments=None, request_id=1, timeout=60.0):
        """Like call, for operations that answer later: other answers in
        between (unsolicited ones) are set aside."""
        self.send(operation, json.dumps(arguments or {}), request_id)
        _, reply, _ = self.receive_until(
            lambda name, reply, rid: rid == request_id and name == operation.encode(), timeout)
        return json.loads(reply)

