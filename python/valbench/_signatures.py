"""The signatures of valbench's functions, with the types the stub (__init__.pyi) declares: what
inspect.signature and help() show for each (the compiled functions ask for theirs when first
asked for it). The stub is run as Python, so that its types are the same objects a user's own
annotations would be."""
import inspect
import pathlib

_declared: dict[str, object] = {}


def _declaration(name: str):
    """The stub's function `name`, or None where the package was copied without its stub: then
    each function shows the names and defaults of its text signature, as a builtin does, where an
    error here would end help(valbench) and inspect.signature, which take only a ValueError or a
    TypeError for a signature they cannot have."""
    if not _declared:
        stub = pathlib.Path(__file__).with_name("__init__.pyi")
        try:
            source = stub.read_bytes()
        except OSError:
            return None
        namespace: dict[str, object] = {"__name__": "valbench"}
        exec(compile(source, str(stub), "exec"), namespace)
        _declared.update(namespace)
    return _declared[name]


def signature_of(name: str) -> inspect.Signature | None:
    declaration = _declaration(name)
    return None if declaration is None else inspect.signature(declaration)


def annotations_of(name: str) -> dict[str, object]:
    declaration = _declaration(name)
    return {} if declaration is None else dict(declaration.__annotations__)
