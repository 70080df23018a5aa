"""pytest plugin of sanitizer builds (loaded with -p zenno_sanitizer).

The interpreter is started with the sanitizer's runtime in LD_PRELOAD, which an
instrumented extension module needs in the process before it loads. The
programs the tests start must not inherit it: the project's own programs are
linked with the runtime already, and a system program (sh, D-Bus, the keyring,
Xvfb) may not run with it at all (dash crashes under a preloaded TSan). So it
moves to ZENNO_SANITIZER_PRELOAD, where a test that starts another interpreter
to load the modules takes it from.
"""

import os

_preload = os.environ.pop("LD_PRELOAD", None)
if _preload:
    os.environ["ZENNO_SANITIZER_PRELOAD"] = _preload
