"""Each import of fastclone, in this or another interpreter, gets its own state."""

import importlib.util

import _xxsubinterpreters as subinterpreters

import fastclone


def fresh_instance(name):
    module_spec = importlib.util.find_spec(name)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


def test_each_instance_raises_its_own_error_class():
    other = fresh_instance("fastclone")
    assert other is not fastclone and other.Error is not fastclone.Error
    try:
        other.deepcopy([{1}])
    except fastclone.Error:
        raise AssertionError("raised another instance's Error")
    except other.Error as error:
        assert str(error) == "deepcopy failed; not all object types are supported"


def test_works_in_a_subinterpreter():
    interpreter = subinterpreters.create()
    try:
        subinterpreters.run_string(interpreter, "\n".join([
            "import fastclone",
            "assert fastclone.deepcopy({'a': [1]}) == {'a': [1]}",
            "try:",
            "    fastclone.deepcopy({1})",
            "except fastclone.Error:",
            "    pass",
            "else:",
            "    raise AssertionError('no Error')",
        ]))
    finally:
        subinterpreters.destroy(interpreter)
