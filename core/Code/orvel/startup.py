"""Entry of the Zenno reference Core.

The helper imports this module on its core thread and calls `launch_main` once
per connection. The Core binds the helper's queues with `qbridge`, answers the
page's requests and returns when its incoming queue has been closed.
"""

import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))
_CORE_DIR = os.path.dirname(os.path.dirname(_HERE))

# The interpreter runs isolated (no site, no environment): the Core's native
# modules sit in Code/modules of the Core directory, and gevent and apsw come
# from Debian's shared package directory, which the site module would normally add.
_DIST_PACKAGES = "/usr/lib/python3/dist-packages"
_EXTRA_PATHS = [os.path.join(_CORE_DIR, "Code", "modules"), _DIST_PACKAGES]
for _path in _EXTRA_PATHS:
    if os.path.isdir(_path) and _path not in sys.path:
        sys.path.append(_path)

# Debian's zope/__init__.py declares a namespace package through
# pkg_resources, which costs about 0.3 s at every Core start (the interpreter
# writes no bytecode, so pkg_resources is compiled from source each time).
# A plain package object with the same search path gives gevent the same
# zope.interface and zope.event.
if "zope" not in sys.modules and os.path.isdir(os.path.join(_DIST_PACKAGES, "zope")):
    import types

    _zope = types.ModuleType("zope")
    _zope.__path__ = [os.path.join(_DIST_PACKAGES, "zope")]
    sys.modules["zope"] = _zope


def preload():
    """Imports what launch_main needs. The helper calls this once, on a thread
    of its own, while the first page of its process loads."""
    import qbridge  # noqa: F401
    from zennocore.connection import serve  # noqa: F401
    from zennocore.core import Core  # noqa: F401


def launch_main(script_path, plugin_dir, first_text, second_text, base_url, debug_flag,
                console_flag, components_dir, allocator_context, ui_to_core_queue,
                core_to_ui_queue, signal_fd):
    """Runs one connection: serves requests until the incoming queue is closed."""
    import qbridge
    from zennocore.connection import serve
    from zennocore.core import Core

    if qbridge.init(allocator_context) != allocator_context:
        raise RuntimeError("qbridge refused the helper's allocator context")
    incoming = qbridge.json_msg_queue(qptr=ui_to_core_queue)
    outgoing = qbridge.json_msg_queue(qptr=core_to_ui_queue)
    core = Core(
        script_path=script_path,
        plugin_dir=plugin_dir,
        first_text=first_text,
        second_text=second_text,
        base_url=base_url,
        debug=(debug_flag == "d"),
        console=(console_flag == "c"),
        components_dir=components_dir,
        core_dir=_CORE_DIR,
    )
    try:
        serve(incoming, outgoing, signal_fd, core)
    finally:
        core.close()
