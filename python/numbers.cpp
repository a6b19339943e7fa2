/*
 * Moves numbers between Python and the C++ long double that the library computes with. Outward, a
 * value is put straight into a freshly made numpy scalar. Inward, ValueOf sorts one object by its
 * type and hands it to the reader for tuples, ints or numpy values, while ValuesOf either widens a
 * whole numeric array at once or calls ValueOf for each element. Failures leave as C++ exceptions,
 * with an element's index in the message where the reader has one. No state is kept between calls,
 * but the code works on Python objects throughout, so the caller must hold the GIL.
 */
#include "numbers.h"

#include <cmath>
#include <string>

#include "columns.h"
#include "numpy_api.h"
#include "texts.h"

namespace valbench_python {

py::object LongDoubleScalar(long double value) {
    PyObject* scalar = PyArrayScalar_New(LongDouble);
    if (scalar == nullptr) throw py::error_already_set();
    PyArrayScalar_ASSIGN(scalar, LongDouble, value);
    // Hands over the one reference that the allocation gave, so the count must not be raised here
    // or the scalar would never be freed.
    return py::reinterpret_steal<py::object>(scalar);
}

py::object Float32Scalar(float value) {
    PyObject* scalar = PyArrayScalar_New(Float);
    if (scalar == nullptr) throw py::error_already_set();
    PyArrayScalar_ASSIGN(scalar, Float, value);
    return py::reinterpret_steal<py::object>(scalar);
}

namespace {

// An int from 0 to `most`, or ValueError with `message`.
unsigned long long BoundedUnsigned(PyObject* number, unsigned long long most,
                                   const std::string& message) {
    const unsigned long long value = PyLong_AsUnsignedLongLong(number);
    // The error marker is also a legal result: 2**64 - 1 comes back as the same bits. Only a
    // pending Python error tells the two apart.
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        // A negative int raises OverflowError just as one of 2**64 or more does, so both end in
        // `message`. Other errors pass through unchanged.
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw py::error_already_set();
        // The pending Python error must go before another exception is thrown in its place.
        PyErr_Clear();
        throw py::value_error(message);
    }
    if (value > most) throw py::value_error(message);
    return value;
}

// A negative index means a value given alone, and picks the singular wording; otherwise the
// element's place is named. `hint` is appended as it is, so it brings its own punctuation.
[[noreturn]] void RaiseNotNumber(const char* function, Py_ssize_t index, PyObject* value,
                                 const char* hint = "") {
    if (index < 0) {
        throw py::type_error(std::string(function) +
                             " takes a number (numpy.longdouble, float, int) or a bit pattern "
                             "tuple, not " +
                             TypeName(value) + hint);
    }
    throw py::type_error(std::string(function) +
                         " takes numbers (numpy.longdouble, float, int) or bit pattern tuples, "
                         "not " +
                         TypeName(value) + " (element " + std::to_string(index) + ")" + hint);
}

// A NaN or an infinity has no text of its own: the run-time writes a NaN as 0 and an infinity as
// 9.99999999999999E+998, which read back as numbers, so a missing value of a pandas column would
// come back as 0. The bit pattern form writes them as the run-time does, for who wants that.
[[noreturn]] void RaiseNotFinite(long double value, const char* function, Py_ssize_t index) {
    // NaN is tested first because it can carry a sign bit too, and would otherwise be named
    // "-inf".
    const std::string name = std::isnan(value) ? "nan" : std::signbit(value) ? "-inf" : "inf";
    throw py::value_error(
        std::string(function) + ": " +
        (index >= 0 ? "element " + std::to_string(index) + " is " + name : name) +
        ", not a finite number; the run-time would write '" + valbench::num_to_text(value) +
        "', which reads back as a number. For that text give the bit pattern, to_bits(value)");
}

long double IntValue(PyObject* value, const char* function) {
    // Every integer of magnitude below 2^64 has an exact 80-bit value; past that a rounding would
    // pass unnoticed.
    const std::string message = std::string(function) +
                                ": an int must lie within +-(2**64 - 1) to be held exactly;"
                                " give a numpy.longdouble";
    // On overflow the call returns -1 without raising and sets this to the sign of the int, so
    // three ranges follow: what fits a long long, what lies above, what lies below.
    int overflow = 0;
    const long long small = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (small == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (overflow == 0) return static_cast<long double>(small);
    if (overflow > 0) return static_cast<long double>(BoundedUnsigned(value, UINT64_MAX, message));
    // Below the long long range the magnitude is read as unsigned and the sign put back after. For
    // -(2**63) - 1 the magnitude is 9223372036854775809, which fits; for -(2**64) it does not, and
    // `message` is raised.
    const py::object magnitude = py::reinterpret_steal<py::object>(PyNumber_Negative(value));
    if (!magnitude) throw py::error_already_set();
    return -static_cast<long double>(BoundedUnsigned(magnitude.ptr(), UINT64_MAX, message));
}

// A numpy scalar or 0-d array of a float or integer dtype, widened exactly.
long double NumpyValue(PyObject* value, const char* function, Py_ssize_t index) {
    // A longdouble scalar is read in place, with no array built for it.
    if (PyArray_IsScalar(value, LongDouble)) return PyArrayScalar_VAL(value, LongDouble);
    char kind = '?';
    if (PyArray_Check(value)) {
        if (PyArray_NDIM(reinterpret_cast<PyArrayObject*>(value)) != 0) {
            throw py::type_error(
                std::string(function) + " takes one value" +
                (std::string(function) == "num_to_text" ? "; for many use num_to_text_array" : ""));
        }
        kind = PyArray_DESCR(reinterpret_cast<PyArrayObject*>(value))->kind;
    } else if (PyArray_IsScalar(value, Generic)) {
        // This gives a new reference, released once the kind letter has been copied out.
        PyArray_Descr* descr = PyArray_DescrFromScalar(value);
        if (descr == nullptr) throw py::error_already_set();
        kind = descr->kind;
        Py_DECREF(descr);
    }
    // Only floats and signed or unsigned integers pass. A numpy bool (kind 'b') is refused, as
    // ValueOf refuses a Python bool, and so is a complex number.
    if (kind != 'f' && kind != 'i' && kind != 'u') RaiseNotNumber(function, index, value);
    // PyArray_FromAny takes over the reference to the dtype, so only `wide` is left to release.
    PyObject* wide = PyArray_FromAny(value, PyArray_DescrFromType(NPY_LONGDOUBLE), 0, 0,
                                     NPY_ARRAY_FORCECAST, nullptr);
    if (wide == nullptr) throw py::error_already_set();
    // The value is copied out before the release, since the data belongs to `wide`.
    const long double result =
        *static_cast<const long double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(wide)));
    Py_DECREF(wide);
    return result;
}

} // namespace

valbench::extended_bits BitsOf(PyObject* pattern, const char* function) {
    // The order matters: PyTuple_GET_ITEM checks neither type nor length, so both must be known
    // before an item is touched.
    if (!PyTuple_Check(pattern) || PyTuple_GET_SIZE(pattern) != 2 ||
        !PyLong_Check(PyTuple_GET_ITEM(pattern, 0)) ||
        !PyLong_Check(PyTuple_GET_ITEM(pattern, 1))) {
        throw py::type_error(std::string(function) +
                             ": a bit pattern is a tuple (sign_exponent, significand) of two ints");
    }
    const auto signExponent =
        BoundedUnsigned(PyTuple_GET_ITEM(pattern, 0), 0xFFFF,
                        std::string(function) + ": sign_exponent must be 0 to 0xFFFF");
    const auto significand =
        BoundedUnsigned(PyTuple_GET_ITEM(pattern, 1), UINT64_MAX,
                        std::string(function) + ": significand must be 0 to 2**64 - 1");
    // The narrowing loses nothing, as the bounds above have already refused a sign_exponent such
    // as 0x10000.
    return {static_cast<std::uint16_t>(signExponent), static_cast<std::uint64_t>(significand)};
}

// The order of the tests carries meaning, since some types derive from others: bool from int,
// numpy.float64 from float, numpy.str_ from str. Each RaiseNotNumber branch does not return, so
// `result` is set whenever the finite check is reached.
long double ValueOf(PyObject* value, Finite finite, const char* function, Py_ssize_t index) {
    // Returns before the finite check, so a pattern for a NaN or an infinity is accepted even
    // under kRequired.
    if (PyTuple_Check(value)) return valbench::from_bits(BitsOf(value, function));
    long double result;
    if (PyFloat_Check(value)) { // a numpy.float64 too
        result = PyFloat_AS_DOUBLE(value);
    } else if (PyBool_Check(value)) {
        RaiseNotNumber(function, index, value);
    } else if (PyLong_Check(value)) {
        result = IntValue(value, function);
    } else if (PyBytes_Check(value) || PyUnicode_Check(value) || PyByteArray_Check(value)) {
        RaiseNotNumber(function, index, value, "; to read a text, use val");
    } else if (PyArray_Check(value) || PyArray_IsScalar(value, Generic)) {
        result = NumpyValue(value, function, index);
    } else {
        RaiseNotNumber(function, index, value);
    }
    if (finite == Finite::kRequired && !std::isfinite(result)) {
        RaiseNotFinite(result, function, index);
    }
    return result;
}

std::vector<long double> ValuesOf(py::handle given, const char* function) {
    PyObject* values = given.ptr();
    // These are sequences as well, and would otherwise be walked item by item: b"12" would give
    // the numbers 49 and 50.
    if (PyBytes_Check(values) || PyUnicode_Check(values) || PyByteArray_Check(values)) {
        throw py::type_error(std::string(function) + " takes numbers, not a text");
    }
    if (PyAnySet_Check(values)) {
        throw py::type_error(std::string(function) +
                             " takes values in an order, and a set has none: give a list");
    }
    py::object array; // what numpy makes of an array-like
    values = ArrayOf(values, array);
    std::vector<long double> result;
    if (PyArray_Check(values)) {
        auto* numbers = reinterpret_cast<PyArrayObject*>(values);
        if (PyArray_NDIM(numbers) != 1) {
            throw py::type_error(std::string(function) + " takes a 1-dimensional array");
        }
        const char kind = PyArray_DESCR(numbers)->kind;
        const std::size_t count = static_cast<std::size_t>(PyArray_DIM(numbers, 0));
        // An object array holds arbitrary Python objects, so each goes through ValueOf and may be
        // a tuple, an int or a float. Stepping by the stride lets a slice such as a[::2] be read
        // without a copy.
        if (kind == 'O') {
            ObjectItems items;
            items.base = PyArray_BYTES(numbers);
            items.stride = PyArray_STRIDE(numbers, 0);
            items.count = count;
            result.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                result[i] =
                    ValueOf(items.At(i), Finite::kRequired, function, static_cast<Py_ssize_t>(i));
            }
            return result;
        }
        if (kind != 'f' && kind != 'i' && kind != 'u') {
            throw py::type_error(
                std::string(function) + " takes numbers, not an array of dtype " +
                std::string(py::str(py::reinterpret_borrow<py::object>(values).attr("dtype"))));
        }
        // Widened exactly (every float and integer dtype of at most 64 bits fits the 80-bit
        // format), into a contiguous copy when the array is strided or of another dtype.
        PyObject* wide = PyArray_FromAny(values, PyArray_DescrFromType(NPY_LONGDOUBLE), 1, 1,
                                         NPY_ARRAY_FORCECAST | NPY_ARRAY_CARRAY_RO, nullptr);
        if (wide == nullptr) throw py::error_already_set();
        const auto* data =
            static_cast<const long double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(wide)));
        // Copied into the vector before `wide` is released, because `data` points into it.
        result.assign(data, data + count);
        Py_DECREF(wide);
        // The bulk path bypasses ValueOf, so the finite rule is applied here; the first offending
        // element is the one reported.
        for (std::size_t i = 0; i < count; ++i) {
            if (!std::isfinite(result[i])) {
                RaiseNotFinite(result[i], function, static_cast<Py_ssize_t>(i));
            }
        }
        return result;
    }
    // Objects that cannot be iterated are refused here with their type named, so that an error
    // from the next call is one raised by the iteration itself.
    if (Py_TYPE(values)->tp_iter == nullptr && !PySequence_Check(values)) {
        throw py::type_error(std::string(function) + " takes a sequence or array of numbers, not " +
                             TypeName(values));
    }
    // A list or tuple comes back as itself; any other iterable, a generator for instance, is run
    // to its end into a new list.
    PyObject* fast = PySequence_Fast(values, "");
    if (fast == nullptr) throw py::error_already_set(); // the iterable's own error
    // Owned before the loop starts, because ValueOf can throw halfway and the reference must still
    // be dropped. The items read below are borrowed from it.
    const py::object sequence = py::reinterpret_steal<py::object>(fast);
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(fast);
    result.resize(static_cast<std::size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        result[static_cast<std::size_t>(i)] =
            ValueOf(PySequence_Fast_GET_ITEM(fast, i), Finite::kRequired, function, i);
    }
    return result;
}

} // namespace valbench_python
