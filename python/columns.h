// The column forms: every text of a sequence or of a numpy array converted into one numpy array,
// a chunk at a time, as the single calls convert each.
//
// A numpy "S" or "U" array is read in its own buffer (any stride), with the GIL released for the
// whole column. The objects of a list, a tuple, an "O" array or any other iterable need the GIL:
// a chunk of them is viewed with it held (each object held, so that another thread that empties
// the list meanwhile frees none of them), then converted without it while their bytes are still
// in the cache.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "numpy_api.h"
#include "texts.h"

namespace valbench_python {

// Converts `count` texts into `results[0..count)`; called without the GIL.
template <class Result>
using ConvertChunk = void (*)(const std::string_view* texts, std::size_t count, Result* results);

// Texts of objects a chunk holds. Their bytes (about 4,096 x 45 for the usual short texts) stay in
// a core's L2 cache from the viewing to the converting. The GIL is held for the viewing of a chunk
// (about 20 us) and passed on after it: far longer than passing it costs, so threads that convert
// lists side by side spend their time converting, not handing over the GIL.
constexpr std::size_t kObjectChunk = 4096;
// Texts of an array viewed at a time, and the most bytes a "U" array's chunk is narrowed into.
constexpr std::size_t kArrayChunk = 4096;
constexpr std::size_t kNarrowBytes = 256 * 1024;

template <class Result>
struct NumpyType;
template <>
struct NumpyType<long double> {
    static constexpr int kValue = NPY_LONGDOUBLE;
};
template <>
struct NumpyType<float> {
    static constexpr int kValue = NPY_FLOAT32;
};
template <>
struct NumpyType<std::int32_t> {
    static constexpr int kValue = NPY_INT32;
};
template <>
struct NumpyType<std::int64_t> {
    static constexpr int kValue = NPY_INT64;
};

// A new 1-dimensional array of `count` results, not yet written.
template <class Result>
py::object NewColumn(std::size_t count, Result** data) {
    npy_intp dims[1] = {static_cast<npy_intp>(count)};
    PyObject* array = PyArray_SimpleNew(1, dims, NumpyType<Result>::kValue);
    if (array == nullptr) throw py::error_already_set();
    *data = static_cast<Result*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array)));
    return py::reinterpret_steal<py::object>(array);
}

// The length of the text in an "S" element `width` bytes wide: numpy pads an element with zero
// bytes, which are not part of its text (a zero byte inside it is). Read from the end a 64-bit
// word at a time: the last nonzero byte is the highest nonzero byte of the first nonzero word.
inline std::size_t PaddedLength(const char* item, std::size_t width) {
    std::size_t length = width;
    while (length >= 8) {
        std::uint64_t word;
        std::memcpy(&word, item + length - 8, 8);
        if (word != 0) return length - static_cast<std::size_t>(__builtin_clzll(word) >> 3);
        length -= 8;
    }
    while (length > 0 && item[length - 1] == '\0') --length;
    return length;
}

template <class Result>
py::object ConvertBytesArray(PyArrayObject* array, ConvertChunk<Result> convert) {
    const std::size_t count = static_cast<std::size_t>(PyArray_DIM(array, 0));
    const npy_intp stride = PyArray_STRIDE(array, 0);
    const std::size_t width = static_cast<std::size_t>(PyArray_ITEMSIZE(array));
    const char* base = PyArray_BYTES(array);
    Result* results = nullptr;
    py::object out = NewColumn<Result>(count, &results);
    std::vector<std::string_view> views(std::min(count, kArrayChunk));
    {
        // The array, which the caller's reference keeps alive, cannot be resized meanwhile.
        py::gil_scoped_release released;
        for (std::size_t start = 0; start < count; start += kArrayChunk) {
            const std::size_t n = std::min(kArrayChunk, count - start);
            for (std::size_t i = 0; i < n; ++i) {
                const char* item = base + static_cast<npy_intp>(start + i) * stride;
                views[i] = std::string_view(item, PaddedLength(item, width));
            }
            convert(views.data(), n, results + start);
        }
    }
    return out;
}

// Narrows the "U" elements first..n-1 of the chunk at `start` (UCS-4, zero padded) into
// `narrow`, `chars` bytes an element, and views them; stops at the first element with a character
// beyond ASCII and gives its place, or n. Needs no GIL.
inline std::size_t NarrowAscii(const char* base, npy_intp stride, std::size_t chars,
                               std::size_t start, std::size_t first, std::size_t n, char* narrow,
                               std::string_view* views) {
    for (std::size_t i = first; i < n; ++i) {
        const char* item = base + static_cast<npy_intp>(start + i) * stride;
        std::size_t length = chars;
        std::uint32_t c = 0;
        while (length > 0 && (std::memcpy(&c, item + 4 * (length - 1), 4), c == 0)) --length;
        char* to = narrow + i * chars;
        std::uint32_t seen = 0;
        for (std::size_t j = 0; j < length; ++j) {
            std::memcpy(&c, item + 4 * j, 4);
            seen |= c;
            to[j] = static_cast<char>(c);
        }
        if (seen >= 0x80) return i;
        views[i] = std::string_view(to, length);
    }
    return n;
}

// One element of a "U" array, `chars` characters wide, as a str, its zero padding left out.
py::object UnicodeElement(const char* item, std::size_t chars);

template <class Result>
py::object ConvertUnicodeArray(PyArrayObject* array, const Codec& codec, const char* function,
                               ConvertChunk<Result> convert) {
    const std::size_t count = static_cast<std::size_t>(PyArray_DIM(array, 0));
    const npy_intp stride = PyArray_STRIDE(array, 0);
    const std::size_t chars = static_cast<std::size_t>(PyArray_ITEMSIZE(array)) / 4;
    const char* base = PyArray_BYTES(array);
    const std::size_t chunk =
        std::clamp<std::size_t>(kNarrowBytes / std::max<std::size_t>(chars, 1), 64, kArrayChunk);
    Result* results = nullptr;
    py::object out = NewColumn<Result>(count, &results);
    std::vector<char> narrow(std::min(count, chunk) * chars);
    std::vector<std::string_view> views(std::min(count, chunk));
    Holds holds; // the encoded copies of elements beyond ASCII
    for (std::size_t start = 0; start < count; start += chunk) {
        const std::size_t n = std::min(chunk, count - start);
        std::size_t first = 0;
        for (;;) {
            std::size_t beyond = n;
            {
                py::gil_scoped_release released;
                beyond =
                    NarrowAscii(base, stride, chars, start, first, n, narrow.data(), views.data());
                if (beyond == n) convert(views.data(), n, results + start);
            }
            if (beyond == n) break;
            // A character beyond ASCII: the codec's, with the GIL (ascii refuses it, naming it
            // and its place).
            const char* item = base + static_cast<npy_intp>(start + beyond) * stride;
            const py::object text = UnicodeElement(item, chars);
            holds.objects.push_back(text.inc_ref().ptr());
            views[beyond] =
                TextOf(text.ptr(), codec, holds, function, static_cast<Py_ssize_t>(start + beyond));
            first = beyond + 1;
        }
        holds.Release();
    }
    return out;
}

// The objects of a column, read with the GIL held: a list's or tuple's, or an "O" array's.
struct ObjectItems {
    PyObject* sequence = nullptr; // from PySequence_Fast, or null for an array
    const char* base = nullptr;   // an "O" array's
    npy_intp stride = 0;
    std::size_t count = 0;

    // A list may change size while a codec runs, or while the GIL is released.
    std::size_t Size() const {
        return sequence != nullptr ? static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence))
                                   : count;
    }
    PyObject* At(std::size_t i) const {
        if (sequence != nullptr) {
            return PySequence_Fast_GET_ITEM(sequence, static_cast<Py_ssize_t>(i));
        }
        PyObject* item;
        std::memcpy(&item, base + static_cast<npy_intp>(i) * stride, sizeof item);
        return item != nullptr ? item : Py_None;
    }
};

template <class Result>
py::object ConvertObjects(const ObjectItems& items, const Codec& codec, const char* function,
                          ConvertChunk<Result> convert) {
    const std::size_t count = items.Size();
    Result* results = nullptr;
    py::object out = NewColumn<Result>(count, &results);
    std::vector<std::string_view> views(std::min(count, kObjectChunk));
    Holds holds;
    holds.objects.reserve(views.size());
    for (std::size_t start = 0; start < count; start += kObjectChunk) {
        // Ctrl-C between chunks: a long column need not run to its end.
        if (start > 0 && PyErr_CheckSignals() != 0) throw py::error_already_set();
        const std::size_t n = std::min(kObjectChunk, count - start);
        for (std::size_t i = 0; i < n; ++i) {
            // Checked before every item: the GIL was released before the chunk, and a codec
            // called for the item before may have run any code.
            if (items.Size() != count) {
                throw py::value_error(std::string(function) +
                                      ": the sequence changed size during the call");
            }
            PyObject* item = items.At(start + i);
            Py_INCREF(item);
            holds.objects.push_back(item);
            if (PyBytes_CheckExact(item)) {
                views[i] = std::string_view(PyBytes_AS_STRING(item),
                                            static_cast<std::size_t>(PyBytes_GET_SIZE(item)));
            } else {
                views[i] = TextOf(item, codec, holds, function, static_cast<Py_ssize_t>(start + i));
            }
        }
        {
            py::gil_scoped_release released;
            convert(views.data(), n, results + start);
        }
        holds.Release();
    }
    return out;
}

// Whether numpy can make an array of `object` that is not a list or tuple: a pandas Series or
// Index, an xarray, anything with __array__.
bool IsArrayLike(PyObject* object);

template <class Result>
py::object ConvertColumn(py::handle given, py::handle encoding, const char* function,
                         ConvertChunk<Result> convert) {
    const Codec codec = CodecOf(encoding, function);
    PyObject* texts = given.ptr();
    if (PyBytes_Check(texts) || PyUnicode_Check(texts) ||
        (PyObject_CheckBuffer(texts) && !PyArray_Check(texts))) {
        throw py::type_error(std::string(function) +
                             " takes a sequence of texts; for one text use the single form");
    }
    if (PyAnySet_Check(texts)) {
        throw py::type_error(std::string(function) +
                             " takes texts in an order, and a set has none: its results would "
                             "come in an arbitrary order. Give a list (sorted(...), list(...))");
    }
    py::object array; // what numpy makes of an array-like
    if (!PyArray_Check(texts) && !PyList_Check(texts) && !PyTuple_Check(texts) &&
        IsArrayLike(texts)) {
        array = py::reinterpret_steal<py::object>(PyArray_FROM_O(texts));
        if (!array) throw py::error_already_set();
        texts = array.ptr();
    }
    if (PyArray_Check(texts)) {
        auto* values = reinterpret_cast<PyArrayObject*>(texts);
        if (PyArray_NDIM(values) != 1) {
            throw py::type_error(std::string(function) + " takes a 1-dimensional array of texts");
        }
        switch (PyArray_DESCR(values)->kind) {
        case 'S':
            return ConvertBytesArray<Result>(values, convert);
        case 'U':
            if (!PyArray_ISNOTSWAPPED(values)) {
                // Another machine's byte order: numpy swaps it into a copy first.
                array = py::reinterpret_borrow<py::object>(texts).attr("astype")(
                    py::reinterpret_borrow<py::object>(texts).attr("dtype").attr("newbyteorder")(
                        "="));
                values = reinterpret_cast<PyArrayObject*>(array.ptr());
            }
            return ConvertUnicodeArray<Result>(values, codec, function, convert);
        case 'O': {
            ObjectItems items;
            items.base = PyArray_BYTES(values);
            items.stride = PyArray_STRIDE(values, 0);
            items.count = static_cast<std::size_t>(PyArray_DIM(values, 0));
            return ConvertObjects<Result>(items, codec, function, convert);
        }
        default:
            throw py::type_error(
                std::string(function) + " takes texts, not an array of dtype " +
                std::string(py::str(py::reinterpret_borrow<py::object>(texts).attr("dtype"))));
        }
    }
    if (Py_TYPE(texts)->tp_iter == nullptr && !PySequence_Check(texts)) {
        throw py::type_error(std::string(function) +
                             " takes a sequence of texts (bytes, str or byte buffers) or a numpy "
                             "\"S\" or \"U\" array, not " +
                             TypeName(texts));
    }
    // A list or tuple as it is, any other iterable as a list of its items. An iterable's own
    // error (a generator's, KeyboardInterrupt) comes out as it is.
    PyObject* fast = PySequence_Fast(texts, "");
    if (fast == nullptr) throw py::error_already_set();
    const py::object sequence = py::reinterpret_steal<py::object>(fast);
    ObjectItems items;
    items.sequence = fast;
    return ConvertObjects<Result>(items, codec, function, convert);
}

} // namespace valbench_python
