"""The signatures of valbench's functions, with the types the stub (__init__.pyi) declares: what
inspect.signature and help() show for each (the compiled functions ask for theirs when first
asked for it). The stub is run as Python, so that its types are the same objects a user's own
annotations would be."""
import inspect
import pathlib

_declared: dict[str, object] = {}


def _declaration(name: str):
    if not _declared:
        stub = pathlib.Path(__file__).with_name("__init__.pyi")
        namespace: dict[str, object] = {"__name__": "valbench"}
        exec(compile(stub.read_bytes(), str(stub), "exec"), namespace)
        _declared.update(namespace)
    return _declared[name]


def signature_of(name: str) -> inspect.Signature:
    return inspect.signature(_declaration(name))


def annotations_of(name: str) -> dict[str, object]:
    return dict(_declaration(name).__annotations__)
