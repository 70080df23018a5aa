#!/usr/bin/env python3
"""core/README.md's tables of operations, made from the Core's registry
(Code/orvel/zennocore/registry.py).

    operations_table.py           prints the tables
    operations_table.py --write   puts them into README.md between their marks
"""

import json
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
README = HERE / "README.md"
BEGIN = "<!-- operations: made by operations_table.py from the registry; do not edit -->"
END = "<!-- end of operations -->"

sys.path.insert(0, str(HERE / "Code" / "orvel"))
from zennocore import registry  # noqa: E402

_HEADINGS = {
    registry.PRODUCT: "The mail window's operations (a page relies on their names, arguments "
                      "and results):",
    registry.DIAGNOSTIC: "Diagnostics, which reach the Core's parts from a page:",
    registry.BENCHMARK: "Benchmarks of the round trip (`ping`, `sink` and `timed_ping` are "
                        "answered before their arguments are read):",
}


def _cell(text):
    return text.replace("|", "\\|")


def _argument(arg):
    notes = [arg.kind]
    if not arg.required:
        notes.append("optional")
    if arg.default is not None:
        notes.append("default %s" % json.dumps(arg.default))
    text = "`%s` (%s)" % (arg.name, ", ".join(notes))
    return text + (": " + arg.doc if arg.doc else "")


def _operations(kind):
    lines = ["| operation | server | arguments | result |", "|---|---|---|---|"]
    for operation in registry.OPERATIONS:
        if operation.kind != kind:
            continue
        arguments = "; ".join(_argument(arg) for arg in operation.args) or "none"
        if operation.raw:
            arguments = "anything (not read)"
        lines.append("| `%s` | %s | %s | %s |" % (
            operation.name, "yes" if operation.server else "", _cell(arguments),
            _cell(operation.result)))
    return lines


def tables():
    """The text between the marks."""
    lines = []
    for kind in (registry.PRODUCT, registry.DIAGNOSTIC, registry.BENCHMARK):
        lines += [_HEADINGS[kind], ""] + _operations(kind) + [""]
    lines += ["Answers with request id 0:", "", "| operation | result |", "|---|---|"]
    lines += ["| `%s` | %s |" % (name, _cell(result)) for name, result in registry.UNSOLICITED]
    return "\n".join(lines) + "\n"


def readme_tables(text):
    """The text between the marks of a README, or None without them."""
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        return None
    return text[start + len(BEGIN):end].strip("\n") + "\n"


def main(argv):
    if argv == ["--write"]:
        text = README.read_text(encoding="utf-8")
        if readme_tables(text) is None:
            sys.exit("%s has no marks %s ... %s" % (README, BEGIN, END))
        start, end = text.index(BEGIN) + len(BEGIN), text.index(END)
        README.write_text(text[:start] + "\n" + tables() + text[end:], encoding="utf-8")
    elif not argv:
        sys.stdout.write(tables())
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
