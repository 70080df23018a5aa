"""core/README.md's tables of operations are the registry's."""

import pathlib
import runpy

CORE_SOURCE = pathlib.Path(__file__).resolve().parents[1]


def test_readme_lists_the_operations_of_the_registry():
    table = runpy.run_path(str(CORE_SOURCE / "operations_table.py"))
    written = table["readme_tables"]((CORE_SOURCE / "README.md").read_text(encoding="utf-8"))
    assert written == table["tables"](), "run core/operations_table.py --write"


def test_the_pages_call_only_operations_of_the_registry():
    import re
    import sys
    sys.path.insert(0, str(CORE_SOURCE / "Code" / "orvel"))
    from zennocore import registry
    root = CORE_SOURCE.parent
    called = {}
    for script in sorted(root.glob("client/*.js")) + [root / "demo" / "demo.js"]:
        for name in re.findall(r'\bcall\(\s*"(\w+)"', script.read_text(encoding="utf-8")):
            called.setdefault(name, script.name)
    assert {"open_message", "account_unlock", "sync"} <= called.keys()
    unknown = {name: page for name, page in called.items() if name not in registry.BY_NAME}
    assert unknown == {}
