// numpy's own C interface, for the module's arrays and scalars: one home for the macros it needs.
// module.cpp imports the interface's table (ImportNumpy) before any other call; the other files
// of the module read the same table.
#pragma once

#include <pybind11/pybind11.h>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL valbench_python_numpy_api
#ifndef VALBENCH_PYTHON_IMPORTS_NUMPY
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>
#include <numpy/arrayscalars.h>
