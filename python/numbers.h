// The module's numbers: numpy scalars of the results' own types, and the values num_to_text and
// to_bits take.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "valbench/valbench.h"

namespace valbench_python {

namespace py = pybind11;

// A numpy.longdouble or numpy.float32 of the value, made directly: no Python float in between to
// round it, and no 0-d array to box it.
py::object LongDoubleScalar(long double value);
py::object Float32Scalar(float value);

// A bit pattern tuple (sign_exponent, significand).
valbench::extended_bits BitsOf(PyObject* pattern, const char* function);

// Whether a value written to a text must be finite (num_to_text), or may be anything (to_bits).
enum class Finite { kRequired, kAny };

// One number: a bit pattern tuple (taken as it is), or a numpy.longdouble, any numpy float or
// integer, a Python float or an int that the 80-bit format holds exactly. `index` is its place in
// a column (or -1), for the messages.
long double ValueOf(PyObject* value, Finite finite, const char* function, Py_ssize_t index = -1);

// The values of num_to_text_array: a numeric numpy array (any stride) or array-like, or a sequence
// of what ValueOf takes, each as ValueOf would read it alone.
std::vector<long double> ValuesOf(py::handle values, const char* function);

} // namespace valbench_python
