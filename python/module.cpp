// The extension valbench._valbench, which the package valbench gives out: the functions of
// valbench.h, one value or a whole column at a time.
//
// Values cross the boundary without a rounding: an 80-bit result becomes a numpy.longdouble
// (the same x87 format on x86 Linux), a VALF result a numpy.float32, the integers Python ints.
// The column forms read their texts where they lie and convert with the GIL released (columns.h);
// the library keeps no state between calls, so other Python threads run meanwhile.
//
// Each docstring begins with the function's signature in CPython's form for functions written in
// C ("name(parameters)\n--\n\n"): help() and inspect.signature read the names and defaults from
// it. The types are in the stub, __init__.pyi, which a test holds to these signatures.
#define VALBENCH_PYTHON_IMPORTS_NUMPY
#include "numpy_api.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "columns.h"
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

// vorn reads a zero-terminated text; a view into a numpy "S" element or a buffer may not be one
// where the view ends (an element padded with zeros is, one as wide as the array is not).
std::int32_t VornOf(std::string_view text) {
    const std::string terminated(text);
    return valbench::vorn(terminated.c_str());
}

// The bytes of a single call's text: read with the GIL held throughout, so nothing can change or
// free the caller's argument meanwhile; `holds` keeps an encoded copy or a buffer's export.
std::string_view OneText(py::handle text, py::handle encoding, Holds& holds, const char* function,
                         bool* terminated = nullptr) {
    const Codec codec = CodecOf(encoding, function);
    return TextOf(text.ptr(), codec, holds, function, -1, terminated);
}

} // namespace

PYBIND11_MODULE(_valbench, m) {
    if (_import_array() < 0) throw py::error_already_set();
    py::options options;
    options.disable_function_signatures(); // each docstring says its own (see above)

    m.def(
        "val",
        [](py::handle text, py::handle encoding) {
            Holds holds;
            return LongDoubleScalar(valbench::val(OneText(text, encoding, holds, "val")));
        },
        py::arg("text"), py::arg("encoding") = "ascii",
        "val(text, encoding='ascii')\n--\n\n"
        "The run-time's VAL: the 80-bit value of the longest decimal or &H/&O/&B radix number the "
        "text begins with, as a numpy.longdouble. Never fails: a text that begins with no number "
        "gives 0.");
    m.def(
        "vall",
        [](py::handle text, py::handle encoding) {
            Holds holds;
            return valbench::vall(OneText(text, encoding, holds, "vall"));
        },
        py::arg("text"), py::arg("encoding") = "ascii",
        "vall(text, encoding='ascii')\n--\n\n"
        "VALL: the decimal digits of the text as a 32-bit integer, wrapping on overflow.");
    m.def(
        "valf",
        [](py::handle text, py::handle encoding) {
            Holds holds;
            return Float32Scalar(valbench::valf(OneText(text, encoding, holds, "valf")));
        },
        py::arg("text"), py::arg("encoding") = "ascii",
        "valf(text, encoding='ascii')\n--\n\n"
        "VALF: the same scan as vall as a 32-bit float (numpy.float32), rounded after every "
        "digit.");
    m.def(
        "val64",
        [](py::handle text, py::handle encoding) {
            Holds holds;
            return valbench::val64(OneText(text, encoding, holds, "val64"));
        },
        py::arg("text"), py::arg("encoding") = "ascii",
        "val64(text, encoding='ascii')\n--\n\n"
        "VAL64: the same scan as vall as a 64-bit integer; out of range -2**63.");
    m.def(
        "vorn",
        [](py::handle text, py::handle encoding) {
            Holds holds;
            bool terminated = false;
            const std::string_view bytes = OneText(text, encoding, holds, "vorn", &terminated);
            return terminated ? valbench::vorn(bytes.data()) : VornOf(bytes);
        },
        py::arg("text"), py::arg("encoding") = "ascii",
        "vorn(text, encoding='ascii')\n--\n\n"
        "Vorn: like vall up to the first zero byte, and a minus sign anywhere before the point "
        "counts.");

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
            return ConvertColumn<long double>(texts, encoding, "val_array", valbench::val_many);
        },
        py::arg("texts"), py::arg("encoding") = "ascii",
        "val_array(texts, encoding='ascii')\n--\n\n"
        "val of every text, in order, as a numpy.longdouble array. The texts are a list, tuple "
        "or other iterable of what val takes (not a set), a numpy \"S\" or \"U\" array, or a "
        "pandas Series. Releases the GIL while it converts.");
    m.def(
        "vall_array",
        [](py::handle texts, py::handle encoding) {
            return ConvertColumn<std::int32_t>(texts, encoding, "vall_array",
                                               EachOf<std::int32_t, valbench::vall>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii",
        "vall_array(texts, encoding='ascii')\n--\n\n"
        "vall of every text, as an int32 array; the texts as val_array takes them.");
    m.def(
        "valf_array",
        [](py::handle texts, py::handle encoding) {
            return ConvertColumn<float>(texts, encoding, "valf_array",
                                        EachOf<float, valbench::valf>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii",
        "valf_array(texts, encoding='ascii')\n--\n\n"
        "valf of every text, as a float32 array; the texts as val_array takes them.");
    m.def(
        "val64_array",
        [](py::handle texts, py::handle encoding) {
            return ConvertColumn<std::int64_t>(texts, encoding, "val64_array",
                                               EachOf<std::int64_t, valbench::val64>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii",
        "val64_array(texts, encoding='ascii')\n--\n\n"
        "val64 of every text, as an int64 array; the texts as val_array takes them.");
    m.def(
        "vorn_array",
        [](py::handle texts, py::handle encoding) {
            return ConvertColumn<std::int32_t>(texts, encoding, "vorn_array",
                                               EachOf<std::int32_t, VornOf>);
        },
        py::arg("texts"), py::arg("encoding") = "ascii",
        "vorn_array(texts, encoding='ascii')\n--\n\n"
        "vorn of every text, as an int32 array; the texts as val_array takes them.");
    m.def(
        "num_to_text_array",
        [](py::handle values, int digits, bool keepBlank) {
            DigitsOf(digits, "num_to_text_array");
            const std::vector<long double> numbers = ValuesOf(values, "num_to_text_array");
            std::vector<std::string> texts(numbers.size());
            {
                py::gil_scoped_release released;
                for (std::size_t i = 0; i < numbers.size(); ++i) {
                    texts[i] = valbench::num_to_text(numbers[i], digits, keepBlank);
                }
            }
            py::list out(texts.size());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                out[i] = py::str(texts[i]);
            }
            return out;
        },
        py::arg("values"), py::arg("digits") = valbench::report_digits,
        py::arg("keep_blank") = true,
        "num_to_text_array(values, digits=15, keep_blank=True)\n--\n\n"
        "num_to_text of every value, as a list of str. The values are a numeric numpy array "
        "(any stride) or pandas Series, or a sequence of what num_to_text takes, each read as "
        "num_to_text reads it alone. Releases the GIL while it converts.");

    // How many texts a column form gathers before it converts them: the objects of a sequence,
    // the elements of an array (fewer for a "U" array of wide elements). For the tests, whose
    // columns must straddle them whatever they are.
    m.attr("_object_chunk") = kObjectChunk;
    m.attr("_array_chunk") = kArrayChunk;
}
