"""The connection loop: wait on the signal socket, drain the queue, answer.

The helper pushes one message on the incoming queue and then writes one byte on
the signal socket. At disconnect it closes both queues and writes one more
byte; the loop then returns. The signal descriptor belongs to the helper, which
closes it after `launch_main` has returned.
"""

import errno
import os

import gevent
import gevent.socket


def _drain_signal(fd):
    """Reads what the signal socket holds; False once the helper's end is gone."""
    while True:
        try:
            data = os.read(fd, 4096)
        except BlockingIOError:
            return True
        except InterruptedError:
            continue
        except OSError as exc:
            if exc.errno in (errno.EAGAIN, errno.EWOULDBLOCK):
                return True
            return False
        if not data:
            return False
        if len(data) < 4096:
            return True


def serve(incoming, outgoing, signal_fd, core):
    """Answers requests from `incoming` on `outgoing` until `incoming` closes."""
    os.set_blocking(signal_fd, False)
    core.attach(outgoing)
    try:
        while True:
            while True:
                message = incoming.receiveMessage()
                if message is None:
                    break
                reply = core.handle(*message)
                if reply is not None:
                    outgoing.sendMessage(*reply)
                if core.wants_close:
                    # The Core ends the connection itself: closing its outgoing
                    # queue tells the page that the connection dropped.
                    outgoing.close()
                    return
            if not incoming.is_open():
                return
            gevent.socket.wait_read(signal_fd)
            if not _drain_signal(signal_fd):
                # The helper's end went away without closing the queue first:
                # answer what is left and stop.
                while True:
                    message = incoming.receiveMessage()
                    if message is None:
                        return
                    reply = core.handle(*message)
                    if reply is not None:
                        outgoing.sendMessage(*reply)
    finally:
        core.stop_tasks()
        # Each connection runs on a new thread with its own hub; free it so
        # that threads do not leave event loops behind. A hub that has run is
        # left suspended by destroy, holding its frames and through them the
        # connection's objects, in a thread that is about to end: nothing
        # would ever finish it, so it is finished here.
        hub = gevent.get_hub()
        hub.destroy(destroy_loop=True)
        if not hub.dead:
            hub.throw()
