"""The reference Core in a process of its own, driven over a pipe, so that a
test can read the process's peak memory (VmHWM) around one operation.

    with CoreProcess(plugin_dir) as core:
        core.call("account_set", {...})      # {"ok": ..., "result": ...}
        core.peak()                          # bytes

Run as a program it is the child: one JSON request a line on standard input
([operation, arguments, seconds]), one JSON answer a line on standard output.
"""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def _peak():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM")


def _child(plugin_dir):
    from core_connection import Connection

    connection = Connection(plugin_dir)
    out = sys.stdout
    request_id = 1
    for line in sys.stdin:
        operation, arguments, seconds = json.loads(line)
        if operation == "peak":
            answer = {"ok": True, "result": _peak()}
        else:
            request_id += 1
            answer = connection.request(operation, arguments, request_id, seconds)
        out.write(json.dumps(answer) + "\n")
        out.flush()
    connection.disconnect()


class CoreProcess:
    def __init__(self, plugin_dir):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.abspath(__file__), str(plugin_dir)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def call(self, operation, arguments=None, seconds=60):
        self.process.stdin.write(json.dumps([operation, arguments or {}, seconds]) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError("the Core's process ended: %s" % self.process.stderr.read())
        return json.loads(line)

    def peak(self):
        return self.call("peak")["result"]

    def close(self):
        """Ends the process; its output (the Core's log lines)."""
        self.process.stdin.close()
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        output = self.process.stderr.read()
        self.process.stdout.close()
        self.process.stderr.close()
        return output

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.process.poll() is None:
            self.close()


if __name__ == "__main__":
    _child(sys.argv[1])
