"""Fixtures that run the assembled reference Core in this process.

The Core's connection loop runs on a thread of its own, as on the helper's core
thread; the test plays the helper: it owns both queues and the signal socket.
"""

import json
import os
import socket
import sys
import threading
import time

import pytest

CORE_DIR = os.environ.get("ZENNO_CORE_DIR") or os.path.join(
    os.environ.get("ZENNO_BUILD_DIR", "build"), "share", "zenno", "Core")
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


@pytest.fixture
def connection(tmp_path):
    conn = Connection(tmp_path)
    yield conn
    if conn.thread.is_alive():
        conn.disconnect()
