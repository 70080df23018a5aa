#!/usr/bin/python3
"""Times sending a message with a 20 MiB attachment through the reference
Core to a private Postfix, from the `send` request to the server's acceptance
(the end of DATA), beside smtplib sending the same finished bytes to the same
server over the same kind of connection (implicit TLS, AUTH PLAIN) in the same
run; and the Core's memory growth while it sends (the peak resident size
above the size before the request).

Usage: /usr/bin/python3 bench/send/bench_send.py [--build DIR] [--mib N] [--rounds R]
"""
import argparse
import os
import pathlib
import shutil
import smtplib
import ssl
import sys
import tempfile
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "bench" / "common"), str(ROOT / "localenv"),
                str(ROOT / "tests" / "support")]
import bench_report  # noqa: E402
from dovecot import Dovecot  # noqa: E402
from postfix import Postfix  # noqa: E402

NAME = "bench_send"
BOB = "bob@example.org"
PAGE = os.sysconf("SC_PAGE_SIZE")


def resident():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE


class Peak:
    """The highest resident size of this process while it runs."""

    def __init__(self):
        self.peak = resident()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._sample, daemon=True)
        self._thread.start()

    def _sample(self):
        while not self._stop.wait(0.002):
            self.peak = max(self.peak, resident())

    def stop(self):
        self._stop.set()
        self._thread.join()
        return max(self.peak, resident())


def core_send(conn, dovecot, attachment, keep):
    """(seconds from the request to the server's acceptance, bytes of growth)."""
    from zennocore import smtp
    accepted = {}
    original = smtp.SmtpClient.send_file

    def timed(self, sender, recipients, handle, size, eight_bit=False):
        original(self, sender, recipients, handle, size, eight_bit)
        accepted["at"] = time.perf_counter()
        shutil.copyfile(handle.name, keep)

    smtp.SmtpClient.send_file = timed
    try:
        before = resident()
        peak = Peak()
        started = time.perf_counter()
        reply = conn.request("send", {"account": "bench", "password": dovecot.password,
                                      "to": [BOB], "subject": "twenty", "text": "A big file.",
                                      "attachments": [{"path": attachment}]}, timeout=600)
        grown = peak.stop() - before
        assert reply["ok"] and "message_id" in reply["result"], reply
        return accepted["at"] - started, grown
    finally:
        smtp.SmtpClient.send_file = original


def smtplib_send(dovecot, postfix, data):
    context = ssl.create_default_context(cafile=dovecot.ca_file)
    started = time.perf_counter()
    with smtplib.SMTP_SSL(postfix.host, postfix.smtps_port, context=context) as client:
        client.login(dovecot.user, dovecot.password)
        client.sendmail(dovecot.user, [BOB], data)
    return time.perf_counter() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("ZENNO_BUILD_DIR", str(ROOT / "build")))
    parser.add_argument("--mib", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=2 if bench_report.quick() else 4)
    args = parser.parse_args()
    os.environ.setdefault("ZENNO_CORE_DIR", str(pathlib.Path(args.build) / "lib" / "zenno" / "Core"))
    from core_connection import Connection

    work = tempfile.mkdtemp(prefix="zenno-bench-send-")
    try:
        attachment = os.path.join(work, "big.bin")
        with open(attachment, "wb") as handle:
            handle.write(os.urandom(args.mib << 20))
        keep = os.path.join(work, "finished.eml")
        with Dovecot(delivery=True, more_users={BOB: "pw-bob"}) as dovecot:
            dovecot.start()
            with Postfix(dovecot, size_limit=(args.mib * 2 + 8) << 20) as postfix:
                postfix.start()
                plugin = os.path.join(work, "plugin")
                os.mkdir(plugin)
                conn = Connection(plugin)
                try:
                    account = dovecot.account(name="bench")
                    account.update(postfix.account())
                    assert conn.call("account_set", account)["ok"]
                    core, anchor, growth = [], [], []
                    for _ in range(args.rounds):
                        seconds, grown = core_send(conn, dovecot, attachment, keep)
                        core.append(seconds)
                        growth.append(grown)
                        with open(keep, "rb") as handle:
                            data = handle.read()
                        anchor.append(smtplib_send(dovecot, postfix, data))
                        del data
                finally:
                    conn.disconnect()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    best, best_anchor = min(core), min(anchor)
    size = args.mib << 20
    figure = "send with a %d MiB attachment, request to acceptance" % args.mib
    print("%s: %.3f s; smtplib, the same bytes: %.3f s; ratio %.2f"
          % (figure, best, best_anchor, best / best_anchor))
    bench_report.report(NAME, figure, best, "s", "smtplib sending the finished bytes",
                        best_anchor, "s", best / best_anchor, "ratio <= 1.3",
                        best / best_anchor <= 1.3)
    peak = max(growth)
    print("memory growth while sending: %.1f MiB (%.2f times the attachment)"
          % (peak / 2 ** 20, peak / size))
    bench_report.report(NAME, "Core's memory growth while sending", peak / 2 ** 20, "MiB",
                        "the attachment", size / 2 ** 20, "MiB", peak / size,
                        "ratio < 3", peak / size < 3)


if __name__ == "__main__":
    main()
