// The Python module valbench: the functions of valbench.h, one value or a whole column at a time.
//
// Values cross the boundary without a rounding: an 80-bit result becomes a numpy.longdouble
// (the same x87 format on x86 Linux), a VALF result a numpy.float32, the integers Python ints.
// The array forms read their texts where they lie (a numpy "S" array's buffer, or bytes objects
// the call holds) and convert with the GIL released: other Python threads run meanwhile, and the
// library itself keeps no state between calls.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "valbench/valbench.h"

namespace py = pybind11;

namespace {

// The bytes of one text argument: a bytes-like object as it is, a str encoded as the caller
// says. `held` keeps an encoded copy alive for as long as the view is used.
std::string_view TextOf(py::handle text, const char* encoding, py::object& held,
                        const char* function) {
    if (PyBytes_Check(text.ptr())) {
        return {PyBytes_AS_STRING(text.ptr()),
                static_cast<std::size_t>(PyBytes_GET_SIZE(text.ptr()))};
    }
    if (PyByteArray_Check(text.ptr())) {
        return {PyByteArray_AS_STRING(text.ptr()),
                static_cast<std::size_t>(PyByteArray_GET_SIZE(text.ptr()))};
    }
    if (PyUnicode_Check(text.ptr())) {
        // An ASCII str is its own encoding in every ASCII-compatible codec: no copy for the
        // common case.
        if (PyUnicode_IS_ASCII(text.ptr()) &&
            (std::strcmp(encoding, "ascii") == 0 || std::strcmp(encoding, "utf-8") == 0 ||
             std::strcmp(encoding, "latin-1") == 0)) {
            Py_ssize_t size = 0;
            const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
            if (data == nullptr) throw py::error_already_set();
            return {data, static_cast<std::size_t>(size)};
        }
        // Raises UnicodeEncodeError (a ValueError) naming the character and its position.
        PyObject* encoded = PyUnicode_AsEncodedString(text.ptr(), encoding, "strict");
        if (encoded == nullptr) throw py::error_already_set();
        held = py::reinterpret_steal<py::object>(encoded);
        if (!PyBytes_Check(encoded)) {
            throw py::type_error(std::string(function) + ": the codec " + encoding +
                                 " does not give bytes");
        }
        return {PyBytes_AS_STRING(encoded), static_cast<std::size_t>(PyBytes_GET_SIZE(encoded))};
    }
    throw py::type_error(std::string(function) + " takes a text as bytes or str, not " +
                         std::string(py::str(py::type::handle_of(text).attr("__name__"))));
}

// A numpy scalar of the value's own type (numpy.longdouble, numpy.float32), through a 0-d array:
// no Python float in between to round it.
template <class T>
py::object NumpyScalar(T value) {
    py::array_t<T> box(std::vector<py::ssize_t>{});
    *box.mutable_data() = value;
    return box[py::tuple()];
}

valbench::extended_bits BitsFromTuple(py::handle pattern, const char* function) {
    const py::tuple parts = py::reinterpret_borrow<py::tuple>(pattern);
    if (parts.size() != 2 || !PyLong_Check(parts[0].ptr()) || !PyLong_Check(parts[1].ptr())) {
        throw py::type_error(std::string(function) +
                             ": a bit pattern is a tuple (sign_exponent, significand) of two ints");
    }
    const py::int_ signExponent = parts[0];
    const py::int_ significand = parts[1];
    if (signExponent < py::int_(0) || signExponent > py::int_(0xFFFF)) {
        throw py::value_error(std::string(function) + ": sign_exponent must be 0 to 0xFFFF");
    }
    if (significand < py::int_(0) || significand > py::int_(UINT64_MAX)) {
        throw py::value_error(std::string(function) + ": significand must be 0 to 2**64 - 1");
    }
    return {signExponent.cast<std::uint16_t>(), significand.cast<std::uint64_t>()};
}

// One number for num_to_text and to_bits: a bit pattern tuple, or a numpy.longdouble, any numpy
// float, a Python float or a Python int that the 80-bit format holds exactly.
long double ValueOf(py::handle value, const char* function) {
    if (PyTuple_Check(value.ptr())) return valbench::from_bits(BitsFromTuple(value, function));
    if (PyBool_Check(value.ptr()) || PyBytes_Check(value.ptr()) || PyUnicode_Check(value.ptr()) ||
        PyByteArray_Check(value.ptr())) {
        throw py::type_error(std::string(function) +
                             " takes a number (numpy.longdouble, float, int) or a bit pattern"
                             " tuple, not " +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))) +
                             (PyBool_Check(value.ptr()) ? "" : "; to read a text, use val"));
    }
    if (PyLong_Check(value.ptr())) {
        // Every integer of magnitude below 2^64 has an exact 80-bit value; past that a rounding
        // would pass unnoticed.
        const py::int_ n = py::reinterpret_borrow<py::int_>(value);
        if (n > py::int_(UINT64_MAX) || n < -py::int_(UINT64_MAX)) {
            throw py::value_error(std::string(function) +
                                  ": an int must lie within +-(2**64 - 1) to be held exactly;"
                                  " give a numpy.longdouble");
        }
        if (n < py::int_(0)) return -static_cast<long double>((-n).cast<std::uint64_t>());
        return static_cast<long double>(n.cast<std::uint64_t>());
    }
    // numpy scalars and 0-d arrays: numbers only, or numpy would parse a text or take a bool.
    const auto raw = py::array::ensure(value);
    const char kind = raw ? raw.dtype().kind() : '?';
    if (!raw || (kind != 'f' && kind != 'i' && kind != 'u')) {
        PyErr_Clear();
        throw py::type_error(std::string(function) +
                             " takes a number or a bit pattern tuple, not " +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    }
    if (raw.ndim() != 0) {
        throw py::type_error(
            std::string(function) + " takes one value" +
            (std::strcmp(function, "num_to_text") == 0 ? "; for many use num_to_text_array" : ""));
    }
    const auto box = py::array_t<long double, py::array::forcecast>::ensure(raw);
    return *box.data();
}

// num_to_text's digit count: 1 to 18 significant digits, or 0 for the full 18. The C++ function
// also reads a negative count or one past 18 as 18; from Python those are far more often a
// mistake than a wish, so they are refused.
int DigitsOf(int digits, const char* function) {
    if (digits < 0 || digits > 18) {
        throw py::value_error(std::string(function) +
                              ": digits must be 1 to 18, or 0 for all 18 (got " +
                              std::to_string(digits) + ")");
    }
    return digits;
}

// The array forms convert a column a chunk at a time: the texts of a chunk are viewed where they
// lie (with the GIL held), then converted with the GIL released, while those bytes are still in
// the cache. Other threads run between and during chunks; a column is read once.
constexpr std::size_t kChunk = 512;

// `convert(views, n, results)` converts n texts into n results.
template <class Result, class ConvertChunk>
py::array_t<Result> ConvertColumn(py::handle texts, const char* encoding, const char* function,
                                  ConvertChunk convert) {
    std::string_view views[kChunk];
    if (py::isinstance<py::array>(texts)) {
        const auto array = py::reinterpret_borrow<py::array>(texts);
        if (array.ndim() != 1) {
            throw py::type_error(std::string(function) + " takes a 1-dimensional array of texts");
        }
        if (array.dtype().kind() == 'S') {
            // Read in the array's own buffer, which the reference we hold keeps alive and
            // unresized. numpy pads an element with zero bytes, which are not part of the text.
            const auto contiguous = py::array::ensure(array, py::array::c_style);
            const std::size_t width = static_cast<std::size_t>(contiguous.itemsize());
            const std::size_t count = static_cast<std::size_t>(contiguous.size());
            const char* base = static_cast<const char*>(contiguous.data());
            py::array_t<Result> out(static_cast<py::ssize_t>(count));
            Result* results = out.mutable_data();
            py::gil_scoped_release released;
            for (std::size_t start = 0; start < count; start += kChunk) {
                const std::size_t n = std::min(kChunk, count - start);
                for (std::size_t i = 0; i < n; ++i) {
                    const char* item = base + (start + i) * width;
                    std::size_t length = width;
                    while (length > 0 && item[length - 1] == '\0') --length;
                    views[i] = std::string_view(item, length);
                }
                convert(views, n, results + start);
            }
            return out;
        }
    }
    if (PyBytes_Check(texts.ptr()) || PyUnicode_Check(texts.ptr())) {
        throw py::type_error(std::string(function) +
                             " takes a sequence of texts; for one text use the single form");
    }
    // A list or tuple as it is, anything else iterable as a list of its items.
    PyObject* fast = PySequence_Fast(texts.ptr(), "");
    if (fast == nullptr) {
        PyErr_Clear();
        throw py::type_error(std::string(function) +
                             " takes a sequence of bytes or str, or a numpy "
                             "\"S\" array");
    }
    const py::object sequence = py::reinterpret_steal<py::object>(fast);
    const std::size_t count = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(fast));
    py::array_t<Result> out(static_cast<py::ssize_t>(count));
    Result* results = out.mutable_data();
    // The chunk's texts and encodings, held while the GIL is released: another thread may take
    // them out of the list meanwhile, but cannot free them.
    py::object held[kChunk];
    py::object encoded[kChunk];
    for (std::size_t start = 0; start < count; start += kChunk) {
        // The list may have changed while the GIL was released.
        if (static_cast<std::size_t>(PySequence_Fast_GET_SIZE(fast)) != count) {
            throw py::value_error(std::string(function) +
                                  ": the sequence changed size during the call");
        }
        const std::size_t n = std::min(kChunk, count - start);
        for (std::size_t i = 0; i < n; ++i) {
            held[i] = py::reinterpret_borrow<py::object>(
                PySequence_Fast_GET_ITEM(fast, static_cast<Py_ssize_t>(start + i)));
            encoded[i] = py::object();
            views[i] = TextOf(held[i], encoding, encoded[i], function);
        }
        py::gil_scoped_release released;
        convert(views, n, results + start);
    }
    return out;
}

// One text at a time, for the converters without a column form of their own.
template <class Result, Result (*kConvert)(std::string_view)>
void EachOf(const std::string_view* texts, std::size_t n, Result* results) {
    for (std::size_t i = 0; i < n; ++i) results[i] = kConvert(texts[i]);
}

// vorn reads a zero-terminated text; a view into a numpy "S" element or a list's bytes may not
// be one where the view ends (an element padded with zeros is, one as wide as the array is not).
std::int32_t VornOf(std::string_view text) {
    const std::string terminated(text);
    return valbench::vorn(terminated.c_str());
}

} // namespace

PYBIND11_MODULE(valbench, m) {
    m.doc() = "The valbench run-time's exact conversions: VAL, VALL, VALF, VAL64, Vorn and "
              "NumToText, bit for bit. Texts are bytes (or str, encoded as asked, ASCII by "
              "default); 80-bit values are numpy.longdouble.";

    m.def(
        "val",
        [](py::handle text, const char* encoding) {
            py::object held;
            const std::string_view bytes = TextOf(text, encoding, held, "val");
            return NumpyScalar(valbench::val(bytes));
        },
        py::arg("text"), py::arg("encoding") = "ascii",
        "The run-time's VAL: the 80-bit value of the longest decimal or &H/&O/&B radix number "
        "the text begins with, as numpy.longdouble. Never fails: no number gives 0.");
    m.def(
        "vall",
        [](py::handle text, const char* encoding) {
            py::object held;
            return valbench::vall(TextOf(text, encoding, held, "vall"));
        },
        py::arg("text"), py::arg("encoding") = "ascii",
        "VALL: the decimal digits as a 32-bit integer, wrapping on overflow.");
    m.def(
        "valf",
        [](py::handle text, const char* encoding) {
            py::object held;
            return NumpyScalar(valbench::valf(TextOf(text, encoding, held, "valf")));
        },
        py::arg("text"), py::arg("encoding") = "ascii",
        "VALF: the same scan as vall as a 32-bit float (numpy.float32), rounded after every "
        "digit.");
    m.def(
        "val64",
        [](py::handle text, const char* encoding) {
            py::object held;
            return valbench::val64(TextOf(text, encoding, held, "val64"));
        },
        py::arg("text"), py::arg("encoding") = "ascii",
        "VAL64: the same scan as vall as a 64-bit integer; out of range -2**63.");
    m.def(
        "vorn",
        [](py::handle text, const char* encoding) {
            py::object held;
            const std::string_view bytes = TextOf(text, encoding, held, "vorn");
            return valbench::vorn(bytes.data()); // bytes, and an encoded str, end in a zero byte
        },
        py::arg("text"), py::arg("encoding") = "ascii",
        "Vorn: like vall up to the first zero byte, a minus sign anywhere before the point "
        "counts.");

    m.def(
        "num_to_text",
        [](py::handle value, int digits, bool keepBlank) {
            return valbench::num_to_text(ValueOf(value, "num_to_text"),
                                         DigitsOf(digits, "num_to_text"), keepBlank);
        },
        py::arg("value"), py::arg("digits") = valbench::report_digits, py::arg("keep_blank") = true,
        "NumToText: the value (numpy.longdouble, float, int, or a (sign_exponent, significand) "
        "bit pattern) rounded to `digits` significant digits (1 to 18, 0 for 18). A blank leads a "
        "value that is not negative unless keep_blank is False.");
    m.def(
        "to_bits",
        [](py::handle value) {
            const valbench::extended_bits bits = valbench::to_bits(ValueOf(value, "to_bits"));
            return py::make_tuple(bits.sign_exponent, bits.significand);
        },
        py::arg("value"), "The 80-bit pattern of a value: (sign_exponent, significand).");
    m.def(
        "from_bits",
        [](py::handle pattern) {
            if (!PyTuple_Check(pattern.ptr())) {
                throw py::type_error("from_bits takes a tuple (sign_exponent, significand)");
            }
            return NumpyScalar(valbench::from_bits(BitsFromTuple(pattern, "from_bits")));
        },
        py::arg("bits"), "The numpy.longdouble of a (sign_exponent, significand) pattern.");
    m.def(
        "version", [] { return std::string(valbench::version()); }, "The library's version.");

    m.def(
        "val_array",
        [](py::handle texts, const char* encoding) {
            return ConvertColumn<long double>(texts, encoding, "val_array", valbench::val_many);
        },
        py::arg("texts"), py::arg("encoding") = "ascii",
        "val of every text of a sequence of bytes or str, or of a numpy \"S\" array, as a "
        "longdouble array. Releases the GIL while it converts.");
    m.def(
        "vall_array",
        [](py::handle texts, const char* encoding) {
            return ConvertColumn<std::int32_t>(texts, encoding, "vall_array",
                                               EachOf<std::int32_t, valbench::vall>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii", "vall of every text, as an int32 array.");
    m.def(
        "valf_array",
        [](py::handle texts, const char* encoding) {
            return ConvertColumn<float>(texts, encoding, "valf_array",
                                        EachOf<float, valbench::valf>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii", "valf of every text, as a float32 array.");
    m.def(
        "val64_array",
        [](py::handle texts, const char* encoding) {
            return ConvertColumn<std::int64_t>(texts, encoding, "val64_array",
                                               EachOf<std::int64_t, valbench::val64>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii", "val64 of every text, as an int64 array.");
    m.def(
        "vorn_array",
        [](py::handle texts, const char* encoding) {
            return ConvertColumn<std::int32_t>(texts, encoding, "vorn_array",
                                               EachOf<std::int32_t, VornOf>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii", "vorn of every text, as an int32 array.");
    m.def(
        "num_to_text_array",
        [](py::handle values, int digits, bool keepBlank) {
            DigitsOf(digits, "num_to_text_array");
            if (PyBytes_Check(values.ptr()) || PyUnicode_Check(values.ptr())) {
                throw py::type_error("num_to_text_array takes numbers, not a text");
            }
            // Any numeric array or sequence: float64, int64 and the narrower kinds widen to the
            // 80-bit format exactly. Texts are refused rather than parsed by numpy's own rules.
            const auto raw = py::array::ensure(values);
            if (!raw) {
                PyErr_Clear();
                throw py::type_error("num_to_text_array takes a sequence or array of numbers");
            }
            const char kind = raw.dtype().kind();
            if (kind != 'f' && kind != 'i' && kind != 'u') {
                throw py::type_error(std::string("num_to_text_array takes numbers, not an array of "
                                                 "dtype ") +
                                     std::string(py::str(raw.dtype())));
            }
            if (raw.ndim() != 1) {
                throw py::type_error("num_to_text_array takes a 1-dimensional array");
            }
            const auto array = py::array_t<long double, py::array::forcecast>::ensure(raw);
            const std::size_t count = static_cast<std::size_t>(array.size());
            const long double* data = array.data();
            std::vector<std::string> texts(count);
            {
                py::gil_scoped_release released;
                for (std::size_t i = 0; i < count; ++i) {
                    texts[i] = valbench::num_to_text(data[i], digits, keepBlank);
                }
            }
            py::list out(count);
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = py::str(texts[i]);
            }
            return out;
        },
        py::arg("values"), py::arg("digits") = valbench::report_digits,
        py::arg("keep_blank") = true,
        "num_to_text of every value of an array or sequence of numbers, as a list of str. "
        "Releases the GIL while it converts.");
}
