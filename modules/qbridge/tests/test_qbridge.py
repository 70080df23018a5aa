import os
import subprocess
import sys
import textwrap

import pytest

import qbridge
from qbridge_context import make_context

HERE = os.path.dirname(os.path.abspath(__file__))


def run_fresh(script):
    """Runs `script` in a new interpreter (the library's context is set once
    per process) and returns its standard output."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [HERE, env.get("PYTHONPATH")]))
    # A sanitizer build's module needs the runtime that this interpreter was
    # started with (tests/support/zenno_sanitizer.py).
    if env.get("ZENNO_SANITIZER_PRELOAD"):
        env["LD_PRELOAD"] = env["ZENNO_SANITIZER_PRELOAD"]
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(script)], env=env,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout


@pytest.fixture(scope="module")
def context():
    address = make_context()
    assert qbridge.init(address) == address
    return address


@pytest.fixture
def queue(context):
    q = qbridge.json_msg_queue()
    yield q
    q.destroy()


def test_module_surface():
    assert qbridge.__doc__ == "Python bindings for qbridge inter-thread messaging library."
    assert qbridge.init.__doc__ == "Initialize the qbridge library."
    t = qbridge.json_msg_queue
    assert (t.__module__, t.__name__, t.__doc__) == ("qbridge", "json_msg_queue",
                                                      "json_msg_queue objects")
    for name in ("NotInitializedError", "CommError"):
        error = getattr(qbridge, name)
        assert error.__bases__ == (Exception,)
        assert (error.__module__, error.__name__) == ("json_msg_queue", name)
    assert not hasattr(qbridge.json_msg_queue, "queue")


def test_queues_need_init_first():
    out = run_fresh("""
        import qbridge
        from qbridge_context import make_context

        class Sub(qbridge.json_msg_queue):
            pass

        for make in (qbridge.json_msg_queue, lambda: qbridge.json_msg_queue(qptr=0), Sub):
            try:
                make()
            except qbridge.NotInitializedError as e:
                print("refused:", e)
        builtin = qbridge.init(0)
        print("builtin", builtin != 0, qbridge.init() == builtin, qbridge.init(builtin) == builtin)
        print("foreign", qbridge.init(make_context()))
        qbridge.json_msg_queue().destroy()
        print("made")
        """)
    assert out.splitlines() == ["refused: qbridge used before being initialized"] * 3 + [
        "builtin True True True", "foreign 0", "made"]


def test_init_keeps_the_first_context(context):
    assert qbridge.init(context) == context
    assert qbridge.init(0) == context
    assert qbridge.init() == context
    assert qbridge.init(make_context()) == 0
    assert qbridge.init(make_context(version=2)) == 0
    with pytest.raises(TypeError):
        qbridge.init("1234")


@pytest.mark.parametrize("first, second, number, expected", [
    ("x", b"y", 3, (b"x", b"y", 3)),
    ("", b"", 0, (b"", b"", 0)),
    ("caf\u00e9 \U0001f600", "\u00fc", 2**32 - 1,
     ("caf\u00e9 \U0001f600".encode(), b"\xc3\xbc", 2**32 - 1)),
    (b"\xff\xfe", '{"a": [1, 2]}', 17, (b"\xff\xfe", b'{"a": [1, 2]}', 17)),
    ("a" * 100000, "b", 5, (b"a" * 100000, b"b", 5)),
])
def test_message_round_trip(queue, first, second, number, expected):
    assert queue.sendMessage(first, second, number) is True
    assert queue.receiveMessage() == expected
    assert queue.receiveMessage() is None


def test_messages_arrive_in_order(queue):
    for i in range(500):
        assert queue.sendMessage(str(i), "s", i)
    assert [queue.receiveMessage()[2] for _ in range(500)] == list(range(500))
    assert queue.receiveMessage() is None


def test_closed_queue_refuses_and_drains(queue):
    assert queue.is_open() is True
    queue.sendMessage("a", "b", 1)
    queue.sendMessage("c", "d", 2)
    queue.close()
    queue.close()
    assert queue.is_open() is False
    assert queue.sendMessage("e", "f", 3) is False
    assert queue.receiveMessage() == (b"a", b"b", 1)
    assert queue.receiveMessage() == (b"c", b"d", 2)
    assert queue.receiveMessage() is None


def test_destroyed_queue_raises_comm_error(context):
    q = qbridge.json_msg_queue(0)
    q.sendMessage("left", "behind", 1)  # destroy frees it with the queue
    q.destroy()
    with pytest.raises(qbridge.CommError, match="^attempt to send on closed message queue$"):
        q.sendMessage("a", "b", 1)
    with pytest.raises(qbridge.CommError,
                       match="^attempt to receive from closed message queue$"):
        q.receiveMessage()
    # Without a queue there is nothing open and nothing to close.
    assert q.is_open() is False
    assert q.close() is None
    assert q.destroy() is None
    del q  # nothing more to free


@pytest.mark.parametrize("args, error", [
    (("a", "b", -1), OverflowError),
    (("a", "b", 2**32), OverflowError),
    (("a", "b", 1.0), TypeError),
    (("a", "b", "1"), TypeError),
    (("a\0b", "b", 1), TypeError),
    ((b"a", b"b\0", 1), TypeError),
    ((1, "b", 1), TypeError),
    (("\ud800", "b", 1), UnicodeEncodeError),
    (("a", "b"), TypeError),
    (("a", "b", 1, 2), TypeError),
])
def test_bad_arguments_send_nothing(queue, args, error):
    with pytest.raises(error):
        queue.sendMessage(*args)
    assert queue.receiveMessage() is None


def test_no_argument_methods_take_none(queue):
    for method in (queue.is_open, queue.close, queue.destroy, queue.receiveMessage):
        with pytest.raises(TypeError):
            method(1)
    with pytest.raises(TypeError):
        qbridge.json_msg_queue(pointer=0)


def test_subclass(context):
    class Channel(qbridge.json_msg_queue):
        def __init__(self, name):
            super().__init__(qptr=0)
            self.name = name

        def send(self, text):
            return self.sendMessage(text, self.name, len(text))

    channel = Channel("core")
    assert isinstance(channel, qbridge.json_msg_queue)
    assert channel.send("hello")
    assert channel.receiveMessage() == (b"hello", b"core", 5)
    channel.destroy()
    with pytest.raises(qbridge.CommError):
        channel.send("x")


def test_init_again_starts_a_fresh_queue(queue):
    queue.sendMessage("old", "old", 1)
    queue.__init__()
    assert queue.receiveMessage() is None
    assert queue.is_open()


def test_out_of_memory():
    out = run_fresh("""
        import ctypes, os
        import qbridge
        from qbridge_context import libc, make_context

        short = [False]
        @ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_size_t)
        def allocate(size):
            return None if short[0] else libc.malloc(size)

        qbridge.init(make_context(allocate=allocate))
        q = qbridge.json_msg_queue()
        short[0] = True
        try:
            qbridge.json_msg_queue()
        except MemoryError:
            print("MemoryError")
        print(q.sendMessage("a", "b", 1), q.receiveMessage())
        short[0] = False
        print(q.sendMessage("a", "b", 1), q.receiveMessage())
        q.destroy()
        os._exit(0)  # the callback must outlive every queue; skip finalisation
        """)
    assert out.splitlines() == ["MemoryError", "False None", "True (b'a', b'b', 1)"]
