"""core/README.md's tables of operations are the registry's."""

import importlib.util
import pathlib

CORE_SOURCE = pathlib.Path(__file__).resolve().parents[1]


def test_readme_lists_the_operations_of_the_registry():
    spec = importlib.util.spec_from_file_location("operations_table",
                                                  CORE_SOURCE / "operations_table.py")
    table = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(table)
    written = table.readme_tables((CORE_SOURCE / "README.md").read_text(encoding="utf-8"))
    assert written == table.tables(), "run core/operations_table.py --write"
