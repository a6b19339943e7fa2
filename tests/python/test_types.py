"""The types a Python user sees: the stub's signatures are the module's, help() and
inspect.signature show them, and mypy, with the stub, passes the README's example, takes what the
functions take and catches what they refuse."""
import ast
import importlib.metadata
import inspect
import os
import pathlib
import pickle
import pydoc
import shutil
import subprocess
import sys
import types
import typing
import weakref

import numpy
import valbench

from test_readme import python_section_blocks

STUB = pathlib.Path(valbench.__file__).with_name("__init__.pyi")
# The functions that stay builtins, which can show no types (docs/python.md, Types).
BUILTINS = {"val", "vall", "valf", "val64", "vorn"}


def parameters_of(function):
    """A function definition's parameter names and their defaults (None for none)."""
    names = [a.arg for a in function.args.args]
    defaults = [ast.literal_eval(d) for d in function.args.defaults]
    return list(zip(names, [None] * (len(names) - len(defaults)) + defaults))


def stub_functions():
    """Each function of the stub: its parameter names and their defaults."""
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    return {node.name: parameters_of(node) for node in tree.body
            if isinstance(node, ast.FunctionDef)}


def test_the_stub_gives_each_function_the_modules_own_signature():
    # The compiled functions' own names and defaults, those their arguments are parsed by.
    functions = stub_functions()
    assert sorted(functions) == sorted(valbench.__all__)
    for name, parameters in functions.items():
        text = getattr(valbench, name).__text_signature__
        assert parameters_of(ast.parse(f"def f{text}: pass").body[0]) == parameters, name


def declared_functions():
    """The stub run as Python (as the package runs it): its functions, with their types."""
    declared = {"__name__": "stub"}
    exec(compile(STUB.read_bytes(), str(STUB), "exec"), declared)
    return declared


def test_inspect_shows_the_stubs_types_but_for_the_builtins():
    declared = declared_functions()
    for name in valbench.__all__:
        function = getattr(valbench, name)
        if name in BUILTINS:
            assert isinstance(function, types.BuiltinFunctionType), name
            continue
        assert inspect.signature(function) == inspect.signature(declared[name]), name
        assert function.__annotations__ == declared[name].__annotations__, name


def test_a_copy_without_the_stub_shows_the_names_and_defaults_as_builtins_do(tmp_path):
    # The package copied without __init__.pyi (a program that vendors it, a packager that drops
    # stubs): help() and inspect.signature fall back to each function's text signature, where an
    # error reading the stub ended them.
    shutil.copytree(pathlib.Path(valbench.__file__).parent, tmp_path / "valbench",
                    ignore=shutil.ignore_patterns("__init__.pyi", "__pycache__"))
    script = ("import inspect, pydoc, valbench\n"
              "print(inspect.signature(valbench.num_to_text))\n"
              "print(valbench.to_bits.__annotations__)\n"
              "print('to_bits(value)' in pydoc.render_doc(valbench, renderer=pydoc.plaintext))\n")
    done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True,
                          text=True, timeout=60, env={**os.environ, "PYTHONPATH": str(tmp_path)})
    assert done.returncode == 0, done.stderr
    assert done.stdout == "(value, digits=15, keep_blank=True)\n{}\nTrue\n"


def is_of(value, annotation):
    """Whether `value` is of the stub's return type `annotation`."""
    origin, args = typing.get_origin(annotation), typing.get_args(annotation)
    if origin is numpy.ndarray:  # a column: one dimension, items of the type given
        item = typing.get_args(args[1])[0]
        return isinstance(value, numpy.ndarray) and value.ndim == 1 and value.dtype.type is item
    if origin is tuple:
        return type(value) is tuple and [type(v) for v in value] == list(args)
    if origin is list:
        return type(value) is list and all(type(v) is args[0] for v in value)
    return type(value) is annotation


def test_each_function_returns_the_type_the_stub_says():
    arguments = {"num_to_text": 1.5, "to_bits": 1.5, "from_bits": (16383, 2**63),
                 "num_to_text_array": [1.5, 2]}
    declared = declared_functions()
    for name in valbench.__all__:
        if name == "version":
            value = valbench.version()
        else:
            given = arguments.get(name, [b"1.5", "2"] if name.endswith("_array") else b"1.5")
            value = getattr(valbench, name)(given)
        assert is_of(value, declared[name].__annotations__["return"]), (name, value)


def test_each_function_pickles_as_itself_and_takes_a_weak_reference():
    # By name, as a builtin does: what multiprocessing sends to its workers. A weak reference, as a
    # builtin takes one: what a cache keyed by functions (weakref.WeakKeyDictionary) holds.
    for name in valbench.__all__:
        function = getattr(valbench, name)
        assert pickle.loads(pickle.dumps(function)) is function, name
        assert weakref.ref(function)() is function, name


def test_help_shows_the_signature_and_the_package_its_version():
    def shown(function):
        return pydoc.render_doc(function, renderer=pydoc.plaintext)

    assert "val(text, encoding='ascii')" in shown(valbench.val)
    assert ("to_bits(value: Union[float, int, numpy.floating[Any], numpy.integer[Any], "
            "tuple[int, int]]) -> tuple[int, int]\n    The 80-bit pattern") in shown(valbench.to_bits)
    assert valbench.__version__ == valbench.version()
    # The package's metadata lies beside it wherever it comes from (this build, pip, the .deb).
    assert importlib.metadata.version("valbench") == valbench.__version__
    assert STUB.with_name("py.typed").is_file()


# Calls as a user writes them, and whether the function takes them: mypy with the stub flags
# exactly those it refuses (TypeError), so that the stub neither promises what raises nor refuses
# what works.
FORMS = [
    ("valbench.val(b'1.5')", True),
    ("valbench.val(memoryview(b'1.5'))", True),
    ("valbench.val(numpy.frombuffer(b'1.5', numpy.uint8))", True),
    ("valbench.val(ctypes.create_string_buffer(b'1.5'))", True),
    ("valbench.val((ctypes.c_ubyte * 3).from_buffer_copy(b'1.5'))", True),
    ("valbench.val(27959)", False),
    ("valbench.val(array.array('d', [1.5]))", False),
    ("valbench.val_array(iter([b'1', b'2']))", True),
    ("valbench.val_array(numpy.array([b'1']))", True),
    ("valbench.val_array({b'1'})", False),
    ("valbench.num_to_text((16383, 2**63))", True),
    ("valbench.num_to_text('1.5')", False),
    ("valbench.num_to_text_array((1.5, numpy.int64(2)))", True),
    ("valbench.num_to_text_array(['1.5'])", False),
    ("valbench.num_to_text_array(frozenset({1.5}))", False),
    ("valbench.from_bits([16383, 2**63])", False),
]
IMPORTS = "import array\nimport ctypes\nimport numpy\nimport valbench\n"


def test_the_functions_take_what_the_forms_say():
    namespace = {}
    exec(IMPORTS, namespace)
    for code, taken in FORMS:
        try:
            eval(code, namespace)
            assert taken, code
        except TypeError:
            assert not taken, code


def test_mypy_passes_the_readme_example_and_flags_the_refused_forms(tmp_path):
    script = [body for kind, body in python_section_blocks() if kind == "python"][0]
    (tmp_path / "example.py").write_text(script)
    (tmp_path / "forms.py").write_text(
        IMPORTS + "".join(code + "\n" for code, _ in FORMS) + "count: int = valbench.val(b'1')\n")
    first = IMPORTS.count("\n") + 1
    refused = [first + i for i, (_, taken) in enumerate(FORMS) if not taken]
    # mypy finds the package where the interpreter does (PYTHONPATH, site-packages), and reads
    # its types only because of py.typed.
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", os.devnull,
         "example.py", "forms.py"], cwd=tmp_path, capture_output=True, text=True, timeout=240)
    errors = [line for line in done.stdout.splitlines() if ": error:" in line]
    assert [line.split(":")[:2] for line in errors] == [
        ["forms.py", str(line)] for line in refused + [first + len(FORMS)]], done.stdout
