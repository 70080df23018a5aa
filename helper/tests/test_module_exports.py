"""The helper module's dynamic symbol table: WebKit's entry point and nothing of ours.

Anything else exported could take the place of a symbol of the same name in
the web process (another library's copy of an inline function, say), or be
taken over by one.
"""
import os
import re
import subprocess

ENTRY = "webkit_web_extension_initialize"

# What the linker defines in any shared object, and a sanitizer runtime's hooks
# where a sanitizer build puts them in.
TOOLCHAIN = re.compile(r"(_init|_fini|_edata|_end|__bss_start|__(asan|ubsan|tsan|lsan|sanitizer)_\w+)")


def defined_dynamic_symbols(path):
    listing = subprocess.run(["nm", "-D", "--defined-only", path],
                             check=True, capture_output=True, text=True).stdout
    return {line.split()[-1].split("@")[0] for line in listing.splitlines() if line.strip()}


def test_the_module_exports_its_entry_point_alone():
    symbols = defined_dynamic_symbols(os.environ["ZENNO_HELPER_MODULE"])
    assert ENTRY in symbols
    assert sorted(s for s in symbols if s != ENTRY and not TOOLCHAIN.fullmatch(s)) == []
