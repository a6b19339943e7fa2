// The extension valbench._valbench, which the package valbench gives out: the functions of
// valbench.h, one value or a whole column at a time.
//
// Values cross the boundary without a rounding: an 80-bit result becomes a numpy.longdouble
// (the same x87 format on x86 Linux), a VALF result a numpy.float32, the integers Python ints.
// The column forms read their texts where they lie and let other threads run meanwhile (columns.h);
// the library keeps no state between calls, so other Python threads run meanwhile.
//
// Each docstring begins with the function's signature in CPython's form for functions written in
// C ("name(parameters)\n--\n\n"): help() and inspect.signature read the names and defaults from
// it. The types are in the stub, __init__.pyi, which a test holds to these signatures; the
// functions built by pybind11 show them too (functions.h), the text functions, builtins, do not.
#define VALBENCH_PYTHON_IMPORTS_NUMPY
#include "numpy_api.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "columns.h"
#include "functions.h"
#include "numbers.h"
#include "texts.h"
#include "valbench/valbench.h"

namespace py = pybind11;
using namespace valbench_python;

namespace {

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

// One text at a time, for the converters without a column form of their own.
template <class Result, Result (*kConvert)(std::string_view)>
void EachOf(const std::string_view* texts, std::size_t n, Result* results) {
    for (std::size_t i = 0; i < n; ++i) results[i] = kConvert(texts[i]);
}

// The same on the texts of an "S" array, each without its padding.
template <class Result, Result (*kConvert)(std::string_view)>
void EachRecord(const char* records, std::size_t width, std::ptrdiff_t stride, std::size_t n,
                Result* results) {
    for (std::size_t i = 0; i < n; ++i) {
        const char* record = records + static_cast<std::ptrdiff_t>(i) * stride;
        results[i] = kConvert(std::string_view(record, PaddedLength(record, width)));
    }
}

// vorn reads a zero-terminated text; a view into a numpy "S" element or a buffer may not be one
// where the view ends (an element padded with zeros is, one as wide as the array is not).
std::int32_t VornOf(std::string_view text) {
    const std::string terminated(text);
    return valbench::vorn(terminated.c_str());
}

// Values written at a time by num_to_text_array, without the GIL, before their str are made with
// it: the chunk's texts stay in the cache in between, and a column needs no text of each value
// at once (a vector of a million std::string, 32 MB of fresh pages a call, took a third of its
// time in the kernel).
constexpr std::size_t kTextChunk = 4096;

// The list of num_to_text's texts of `numbers`. Each text is ASCII, so its str is made as one
// (PyUnicode_New with 127, the characters copied) rather than decoded.
py::list TextList(const std::vector<long double>& numbers, int digits, bool keepBlank) {
    PyObject* out = PyList_New(static_cast<Py_ssize_t>(numbers.size()));
    if (out == nullptr) throw py::error_already_set();
    py::list list = py::reinterpret_steal<py::list>(out);
    std::vector<std::string> texts(std::min(numbers.size(), kTextChunk));
    for (std::size_t start = 0; start < numbers.size(); start += kTextChunk) {
        const std::size_t n = std::min(kTextChunk, numbers.size() - start);
        {
            py::gil_scoped_release released;
            for (std::size_t i = 0; i < n; ++i) {
                texts[i] = valbench::num_to_text(numbers[start + i], digits, keepBlank);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& text = texts[i];
            PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);
            if (str == nullptr) throw py::error_already_set();
            std::memcpy(PyUnicode_DATA(str), text.data(), text.size());
            PyList_SET_ITEM(out, static_cast<Py_ssize_t>(start + i), str);
        }
    }
    return list;
}

// The single text functions are called once a text, often in a loop over many: they take
// CPython's fast calling convention for C functions directly, which costs far less a call than
// pybind11's general one (docs/python.md, Speed), and parse (text, encoding='ascii') as
// CPython's own functions do.
PyObject* default_encoding = nullptr; // "ascii", made when the module is

struct TextArguments {
    PyObject* text;
    PyObject* encoding;
};

bool ParseTextArguments(const char* function, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames, TextArguments* parsed) {
    static const char* const kNames[2] = {"text", "encoding"};
    PyObject* given[2] = {nullptr, nullptr};
    if (nargs > 2) {
        PyErr_Format(PyExc_TypeError,
                     "%s() takes from 1 to 2 positional arguments but %zd were given", function,
                     nargs);
        return false;
    }
    for (Py_ssize_t i = 0; i < nargs; ++i) given[i] = args[i];
    const Py_ssize_t named = kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t k = 0; k < named; ++k) {
        PyObject* name = PyTuple_GET_ITEM(kwnames, k);
        int which = -1;
        for (int j = 0; j < 2; ++j) {
            if (PyUnicode_CompareWithASCIIString(name, kNames[j]) == 0) which = j;
        }
        if (which < 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function,
                         name);
            return false;
        }
        if (given[which] != nullptr) {
            PyErr_Format(PyExc_TypeError,
                         "argument for %s() given by name ('%s') and position (%d)", function,
                         kNames[which], which + 1);
            return false;
        }
        given[which] = args[nargs + k];
    }
    if (given[0] == nullptr) {
        PyErr_Format(PyExc_TypeError, "%s() missing required argument 'text' (pos 1)", function);
        return false;
    }
    parsed->text = given[0];
    parsed->encoding = given[1] != nullptr ? given[1] : default_encoding;
    return true;
}

// Runs `body`, turning what it throws into the Python error it stands for.
template <class Body>
PyObject* Guarded(Body body) noexcept {
    try {
        return body();
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (const py::builtin_exception& error) {
        error.set_error();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    return nullptr;
}

// What a text function gives for the text's bytes (and whether a zero byte follows them).
using Give = PyObject* (*)(std::string_view text, bool terminated);

PyObject* GiveVal(std::string_view text, bool) {
    return LongDoubleScalar(valbench::val(text)).release().ptr();
}
PyObject* GiveVall(std::string_view text, bool) {
    return PyLong_FromLong(valbench::vall(text));
}
PyObject* GiveValf(std::string_view text, bool) {
    return Float32Scalar(valbench::valf(text)).release().ptr();
}
PyObject* GiveVal64(std::string_view text, bool) {
    return PyLong_FromLongLong(valbench::val64(text));
}
PyObject* GiveVorn(std::string_view text, bool terminated) {
    return PyLong_FromLong(terminated ? valbench::vorn(text.data()) : VornOf(text));
}

// The text function `kName`. The text is read with the GIL held throughout, so nothing can change
// or free the caller's argument meanwhile; `holds` keeps an encoded copy of a str or a buffer's
// export.
template <const char* kName, Give kGive>
PyObject* TextFunction(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&]() -> PyObject* {
        TextArguments parsed;
        if (!ParseTextArguments(kName, args, nargs, kwnames, &parsed)) return nullptr;
        Holds holds;
        const Codec codec = CodecOf(parsed.encoding, kName);
        bool terminated = false;
        return kGive(TextOf(parsed.text, codec, holds, kName, -1, &terminated), terminated);
    });
}

constexpr char kVal[] = "val";
constexpr char kVall[] = "vall";
constexpr char kValf[] = "valf";
constexpr char kVal64[] = "val64";
constexpr char kVorn[] = "vorn";

template <PyObject* (*kFunction)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)>
PyCFunction AsMethod() {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(kFunction));
}

constexpr int kFastCall = METH_FASTCALL | METH_KEYWORDS;

PyMethodDef kTextFunctions[] = {
    {"val", AsMethod<TextFunction<kVal, GiveVal>>(), kFastCall,
     "val(text, encoding='ascii')\n--\n\n"
     "The run-time's VAL: the 80-bit value of the longest decimal or &H/&O/&B radix number the "
     "text begins with, as a numpy.longdouble. Never fails: a text that begins with no number "
     "gives 0. The text is bytes or any contiguous byte buffer, or a str encoded by `encoding`."},
    {"vall", AsMethod<TextFunction<kVall, GiveVall>>(), kFastCall,
     "vall(text, encoding='ascii')\n--\n\n"
     "VALL: the decimal digits of the text as a 32-bit integer, wrapping on overflow."},
    {"valf", AsMethod<TextFunction<kValf, GiveValf>>(), kFastCall,
     "valf(text, encoding='ascii')\n--\n\n"
     "VALF: the same scan as vall as a 32-bit float (numpy.float32), rounded after every "
     "digit."},
    {"val64", AsMethod<TextFunction<kVal64, GiveVal64>>(), kFastCall,
     "val64(text, encoding='ascii')\n--\n\n"
     "VAL64: the same scan as vall as a 64-bit integer; out of range -2**63."},
    {"vorn", AsMethod<TextFunction<kVorn, GiveVorn>>(), kFastCall,
     "vorn(text, encoding='ascii')\n--\n\n"
     "Vorn: like vall up to the first zero byte, and a minus sign anywhere before the point "
     "counts."},
    {nullptr, nullptr, 0, nullptr}};

} // namespace

PYBIND11_MODULE(_valbench, m) {
    if (_import_array() < 0) throw py::error_already_set();
    py::options options;
    options.disable_function_signatures(); // each docstring says its own (see above)

    default_encoding = PyUnicode_InternFromString("ascii");
    if (default_encoding == nullptr) throw py::error_already_set();
    if (PyModule_AddFunctions(m.ptr(), kTextFunctions) != 0) throw py::error_already_set();

    m.def(
        "num_to_text",
        [](py::handle value, int digits, bool keepBlank) {
            return valbench::num_to_text(ValueOf(value.ptr(), Finite::kRequired, "num_to_text"),
                                         DigitsOf(digits, "num_to_text"), keepBlank);
        },
        py::arg("value"), py::arg("digits") = valbench::report_digits, py::arg("keep_blank") = true,
        "num_to_text(value, digits=15, keep_blank=True)\n--\n\n"
        "NumToText: the value rounded to `digits` significant digits (1 to 18, 0 for 18) as the "
        "run-time writes it, a blank before a value that is not negative unless keep_blank is "
        "False. The value is a numpy.longdouble, any numpy float or integer, a float, an int "
        "within +-(2**64 - 1), or a bit pattern (sign_exponent, significand). A NaN or an "
        "infinity raises ValueError (the run-time writes 0 and 9.99999999999999E+998 for them); "
        "a bit pattern is written as the run-time writes it, whatever it holds.");
    m.def(
        "to_bits",
        [](py::handle value) {
            const valbench::extended_bits bits =
                valbench::to_bits(ValueOf(value.ptr(), Finite::kAny, "to_bits"));
            return py::make_tuple(bits.sign_exponent, bits.significand);
        },
        py::arg("value"),
        "to_bits(value)\n--\n\n"
        "The 80-bit pattern of a value (as num_to_text takes it, NaN and infinity included): a "
        "tuple (sign_exponent, significand).");
    m.def(
        "from_bits",
        [](py::handle pattern) {
            if (!PyTuple_Check(pattern.ptr())) {
                throw py::type_error("from_bits takes a tuple (sign_exponent, significand)");
            }
            return LongDoubleScalar(valbench::from_bits(BitsOf(pattern.ptr(), "from_bits")));
        },
        py::arg("bits"),
        "from_bits(bits)\n--\n\n"
        "The numpy.longdouble of a bit pattern, a tuple (sign_exponent, significand).");
    m.def(
        "version", [] { return std::string(valbench::version()); },
        "version()\n--\n\n"
        "The library's version, the same as __version__.");

    m.def(
        "val_array",
        [](py::handle texts, py::handle encoding) {
            return ConvertColumn<long double>(texts, encoding, "val_array", valbench::val_many,
                                              valbench::val_records);
        },
        py::arg("texts"), py::arg("encoding") = "ascii",
        "val_array(texts, encoding='ascii')\n--\n\n"
        "val of every text, in order, as a numpy.longdouble array. The texts are a list, tuple "
        "or other iterable of what val takes (not a set), a numpy \"S\" or \"U\" array, or a "
        "pandas Series. Other threads run while it converts (the GIL is released, or, in a "
        "process with no other Python thread, let go between windows of a list or an \"O\" "
        "array).");
    m.def(
        "vall_array",
        [](py::handle texts, py::handle encoding) {
            return ConvertColumn<std::int32_t>(texts, encoding, "vall_array",
                                               EachOf<std::int32_t, valbench::vall>,
                                               EachRecord<std::int32_t, valbench::vall>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii",
        "vall_array(texts, encoding='ascii')\n--\n\n"
        "vall of every text, as an int32 array; the texts as val_array takes them.");
    m.def(
        "valf_array",
        [](py::handle texts, py::handle encoding) {
            return ConvertColumn<float>(texts, encoding, "valf_array",
                                        EachOf<float, valbench::valf>,
                                        EachRecord<float, valbench::valf>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii",
        "valf_array(texts, encoding='ascii')\n--\n\n"
        "valf of every text, as a float32 array; the texts as val_array takes them.");
    m.def(
        "val64_array",
        [](py::handle texts, py::handle encoding) {
            return ConvertColumn<std::int64_t>(texts, encoding, "val64_array",
                                               EachOf<std::int64_t, valbench::val64>,
                                               EachRecord<std::int64_t, valbench::val64>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii",
        "val64_array(texts, encoding='ascii')\n--\n\n"
        "val64 of every text, as an int64 array; the texts as val_array takes them.");
    m.def(
        "vorn_array",
        [](py::handle texts, py::handle encoding) {
            return ConvertColumn<std::int32_t>(texts, encoding, "vorn_array",
                                               EachOf<std::int32_t, VornOf>,
                                               EachRecord<std::int32_t, VornOf>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii",
        "vorn_array(texts, encoding='ascii')\n--\n\n"
        "vorn of every text, as an int32 array; the texts as val_array takes them.");
    m.def(
        "num_to_text_array",
        [](py::handle values, int digits, bool keepBlank) {
            DigitsOf(digits, "num_to_text_array");
            const std::vector<long double> numbers = ValuesOf(values, "num_to_text_array");
            return TextList(numbers, digits, keepBlank);
        },
        py::arg("values"), py::arg("digits") = valbench::report_digits,
        py::arg("keep_blank") = true,
        "num_to_text_array(values, digits=15, keep_blank=True)\n--\n\n"
        "num_to_text of every value, as a list of str. The values are a numeric numpy array "
        "(any stride) or pandas Series, or a sequence of what num_to_text takes, each read as "
        "num_to_text reads it alone. Releases the GIL while it converts.");

    // How many texts a column form gathers before it converts them: the objects of a sequence,
    // the elements of an array (fewer for a "U" array of wide elements), and the items of a list
    // held at a time; and how many values num_to_text_array writes at a time. For the tests, whose
    // columns must straddle them whatever they are.
    // The functions built by pybind11 as ones that show their types (functions.h). The text
    // functions stay builtins: CPython 3.11 calls a builtin from an instruction of its own, any
    // other object through its general call, which made val(b"1.5") dearer (docs/python.md,
    // Types).
    for (const char* name :
         {"num_to_text", "to_bits", "from_bits", "version", "val_array", "vall_array", "valf_array",
          "val64_array", "vorn_array", "num_to_text_array"}) {
        Typed(m, name);
    }

    m.attr("_object_chunk") = kObjectChunk;
    m.attr("_array_chunk") = kArrayChunk;
    m.attr("_list_window") = kListWindow;
    m.attr("_text_chunk") = kTextChunk;
}
