// The module's functions as objects of their own small type, which shows their types to Python:
// inspect.signature and help() read `__signature__`, with the stub's parameter and return types.
//
// A function written in C (a builtin) can say only its parameters' names and defaults, in its
// docstring's first line, and takes no attributes to say more. One of these stands for such a
// builtin: it is called through CPython's vectorcall protocol and passes the call on, gives the
// builtin's name, docstring and text signature, and reads its signature from
// valbench/_signatures.py (from the stub) when first asked for it.
#pragma once

#include <pybind11/pybind11.h>

namespace valbench_python {

namespace py = pybind11;

// Replaces the module's builtin `name` with a function object that stands for it.
void Typed(py::module_& module, const char* name);

} // namespace valbench_python
