// The column forms: every text of a sequence or of a numpy array converted into one numpy array,
// a chunk at a time, as the single calls convert each.
//
// A numpy "S" or "U" array is read in its own buffer (any stride), with the GIL released for the
// whole column. The caller's list or "O" array is read a window at a time, each item held with
// the GIL and the window viewed and converted without it, or, where no other thread could run
// meanwhile, viewed and converted with the GIL kept and nothing held (ConvertHeldWindows). The
// objects of a tuple or any other iterable are held for the call in a tuple or list of them that
// no other code changes (a tuple as it is); their bytes and exact ASCII str are then viewed and
// converted with the GIL released, and only other objects (a str for the codec, a buffer to
// export) are viewed with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "numpy_api.h"
#include "texts.h"

namespace valbench_python {

// Converts `count` texts into `results[0..count)`; called without the GIL.
template <class Result>
using ConvertChunk = void (*)(const std::string_view* texts, std::size_t count, Result* results);
// Converts the `count` texts of an "S" array, `width` bytes each (zero padded), `stride` bytes
// apart, into `results[0..count)`; called without the GIL.
template <class Result>
using ConvertRecords = void (*)(const char* records, std::size_t width, std::ptrdiff_t stride,
                                std::size_t count, Result* results);

// Texts of objects viewed, then converted, at a time: their bytes (about 4,096 x 48 for the usual
// short texts) stay in a core's L2 cache from the viewing to the converting.
constexpr std::size_t kObjectChunk = 4096;
// Items of the caller's list held, viewed and converted at a time, the list checked for a change
// of size between windows. Each window takes the GIL once, and on a busy machine a hand-over of
// the GIL between threads leaves it idle for a while: 8 threads on 8 lists ran faster with
// windows of 32,768 than of 16,384, one thread alike (docs/python.md, Speed). 65,536 and a window
// as long as the list let go colder objects with the GIL, which 8 threads wait for.
constexpr std::size_t kListWindow = 32768;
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
py::object ConvertBytesArray(PyArrayObject* array, ConvertRecords<Result> convert) {
    const std::size_t count = static_cast<std::size_t>(PyArray_DIM(array, 0));
    Result* results = nullptr;
    py::object out = NewColumn<Result>(count, &results);
    {
        // The array, which the caller's reference keeps alive, cannot be resized meanwhile.
        py::gil_scoped_release released;
        convert(PyArray_BYTES(array), static_cast<std::size_t>(PyArray_ITEMSIZE(array)),
                PyArray_STRIDE(array, 0), count, results);
    }
    return out;
}

// Narrows one "U" element of `chars` UCS-4 characters into the `chars` bytes at `to`, each
// character's low byte, its zero padding to zero bytes; gives the OR of its characters (below
// 0x80 when all are ASCII, and only then are the bytes its text). Four characters at a time where
// the element has as many (the last four overlapping the four before), which reads and writes
// nothing outside the element.
inline std::uint32_t NarrowElement(const char* item, std::size_t chars, char* to) {
#if defined(__SSE2__)
    if (chars >= 4) {
        __m128i seen = _mm_setzero_si128();
        const auto four = [&](std::size_t j) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(item + 4 * j));
            seen = _mm_or_si128(seen, c);
            // Saturating packs: an ASCII character stays itself; any other sets `seen` anyway.
            const __m128i halves = _mm_packs_epi32(c, c);
            const auto bytes =
                static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(halves, halves)));
            std::memcpy(to + j, &bytes, 4);
        };
        std::size_t j = 0;
        for (; j + 4 <= chars; j += 4) four(j);
        if (j < chars) four(chars - 4);
        seen = _mm_or_si128(seen, _mm_srli_si128(seen, 8));
        seen = _mm_or_si128(seen, _mm_srli_si128(seen, 4));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(seen));
    }
#endif
    std::uint32_t seen = 0;
    for (std::size_t j = 0; j < chars; ++j) {
        std::uint32_t c;
        std::memcpy(&c, item + 4 * j, 4);
        seen |= c;
        to[j] = static_cast<char>(c);
    }
    return seen;
}

// Narrows the "U" elements first..n-1 of the chunk at `start` (UCS-4, zero padded) into
// `narrow`, `chars` bytes an element: the records of an "S" array of that width. Stops at the
// first element with a character beyond ASCII (its bytes written, but not its text) and gives its
// place, or n. Needs no GIL.
inline std::size_t NarrowAscii(const char* base, npy_intp stride, std::size_t chars,
                               std::size_t start, std::size_t first, std::size_t n, char* narrow) {
    for (std::size_t i = first; i < n; ++i) {
        const char* item = base + static_cast<npy_intp>(start + i) * stride;
        if (NarrowElement(item, chars, narrow + i * chars) >= 0x80) return i;
    }
    return n;
}

// One element of a "U" array, `chars` characters wide, as a str, its zero padding left out.
py::object UnicodeElement(const char* item, std::size_t chars);

template <class Result>
py::object ConvertUnicodeArray(PyArrayObject* array, const Codec& codec, const char* function,
                               ConvertChunk<Result> convert,
                               ConvertRecords<Result> convertRecords) {
    const std::size_t count = static_cast<std::size_t>(PyArray_DIM(array, 0));
    const npy_intp stride = PyArray_STRIDE(array, 0);
    const std::size_t chars = static_cast<std::size_t>(PyArray_ITEMSIZE(array)) / 4;
    const char* base = PyArray_BYTES(array);
    const std::size_t chunk =
        std::clamp<std::size_t>(kNarrowBytes / std::max<std::size_t>(chars, 1), 64, kArrayChunk);
    Result* results = nullptr;
    py::object out = NewColumn<Result>(count, &results);
    std::vector<char> narrow(std::min(count, chunk) * chars);
    // The elements beyond ASCII of a chunk, each its place and its text through the codec, kept
    // by `holds`: converted after the chunk's records, in place of what their bytes gave.
    std::vector<std::size_t> beyondAscii;
    std::vector<std::string_view> encoded;
    Holds holds;
    // The GIL given up once for the column and taken only for an element beyond ASCII: beside a
    // thread that runs Python code, each taking back waits for that thread's switch interval
    // (5 ms by default), which once a chunk made a column a hundred times slower (docs/python.md,
    // Threads).
    py::gil_scoped_release released;
    for (std::size_t start = 0; start < count; start += chunk) {
        const std::size_t n = std::min(chunk, count - start);
        std::size_t first = 0;
        for (;;) {
            const std::size_t beyond =
                NarrowAscii(base, stride, chars, start, first, n, narrow.data());
            if (beyond == n) break;
            // A character beyond ASCII: the codec's, with the GIL (ascii refuses it, naming it
            // and its place).
            const py::gil_scoped_acquire held;
            const char* item = base + static_cast<npy_intp>(start + beyond) * stride;
            const py::object text = UnicodeElement(item, chars);
            holds.objects.push_back(text.inc_ref().ptr());
            encoded.push_back(TextOf(text.ptr(), codec, holds, function,
                                     static_cast<Py_ssize_t>(start + beyond)));
            beyondAscii.push_back(beyond);
            first = beyond + 1;
        }
        convertRecords(narrow.data(), chars, static_cast<std::ptrdiff_t>(chars), n,
                       results + start);
        for (std::size_t k = 0; k < beyondAscii.size(); ++k) {
            convert(&encoded[k], 1, results + start + beyondAscii[k]);
        }
        if (!beyondAscii.empty()) {
            const py::gil_scoped_acquire held;
            holds.Release();
        }
        beyondAscii.clear();
        encoded.clear();
    }
    return out;
}

// The objects of a column, held for the whole call and read where they lie: a tuple's own items
// (the caller's tuple cannot change), or those of a tuple made of an "O" array or of a list made
// of an iterable for the call, which holds a reference to each, so that another thread that
// stores into the array meanwhile frees none of them.
struct ObjectColumn {
    py::object owner; // the tuple or the private list that holds the items, or none
    PyObject* const* items = nullptr;
    std::size_t count = 0;
    std::size_t first = 0;    // the place of items[0] in the column, for the messages
    PyObject* list = nullptr; // the caller's list the items are a window of, or null
    std::size_t listSize = 0; // its size when the call began, checked after a codec
};

// Raises ValueError unless the caller's list still has `size` items (with the GIL).
inline void CheckListSize(PyObject* list, std::size_t size, const char* function) {
    if (static_cast<std::size_t>(PyList_GET_SIZE(list)) != size) {
        throw py::value_error(std::string(function) +
                              ": the sequence changed size during the call");
    }
}

// Whether `item` can be viewed without the GIL: a bytes (a subclass such as numpy.bytes_, the
// items of list(s_array), holds its bytes where bytes does), or an exact str of ASCII characters
// only (its own bytes), whose contents cannot change while it is held.
inline bool IsPlainText(PyObject* item) {
    return PyBytes_Check(item) || (PyUnicode_CheckExact(item) && PyUnicode_IS_COMPACT_ASCII(item));
}
inline std::string_view PlainText(PyObject* item) {
    if (PyBytes_Check(item)) {
        return {PyBytes_AS_STRING(item), static_cast<std::size_t>(PyBytes_GET_SIZE(item))};
    }
    return {reinterpret_cast<const char*>(reinterpret_cast<PyASCIIObject*>(item) + 1),
            static_cast<std::size_t>(PyUnicode_GET_LENGTH(item))};
}

// Views items[from..end) into views[from - base ..] while they are plain texts; gives the place
// of the first that is not (a str beyond ASCII for the codec, a buffer to export, a str subclass,
// something that is no text), or `end`. Needs no GIL.
inline std::size_t ViewPlainTexts(PyObject* const* items, std::size_t from, std::size_t end,
                                  std::size_t base, std::string_view* views) {
    for (std::size_t i = from; i < end; ++i) {
        if (!IsPlainText(items[i])) return i;
        views[i - base] = PlainText(items[i]);
    }
    return end;
}

// Texts converted at a time while a list's next window is fetched: a share of its objects is
// fetched before each, so that the fetches overlap the converting.
constexpr std::size_t kFetchStep = 256;

// The objects of a list's next window, fetched into the cache while this one converts: the pass
// that holds them with the GIL finds more of them there. Needs no GIL: a prefetch reads nothing
// the program sees and faults on nothing, even where an object has gone meanwhile (the pointers
// are a copy, taken with the GIL).
struct Fetch {
    PyObject* const* items = nullptr;
    std::size_t count = 0;
    std::size_t fetched = 0;

    // Fetches the share due when `done` of the window's `total` texts are converted: each
    // object's start (its count and type) and its text, 40 bytes on, in the next line for some.
    void Upto(std::size_t done, std::size_t total) {
        const std::size_t due = done >= total ? count : count * done / total;
        for (; fetched < due; ++fetched) {
            const char* object = reinterpret_cast<const char*>(items[fetched]);
            __builtin_prefetch(object, 1);
            __builtin_prefetch(object + 40);
        }
    }
};

// Converts texts[0..n), items[first..first + n) of a column of `total`, fetching meanwhile.
template <class Result>
void ConvertFetching(ConvertChunk<Result> convert, const std::string_view* views, std::size_t n,
                     Result* results, Fetch* fetch, std::size_t first, std::size_t total) {
    if (fetch == nullptr || fetch->count == 0) {
        convert(views, n, results);
        return;
    }
    for (std::size_t s = 0; s < n; s += kFetchStep) {
        const std::size_t m = std::min(kFetchStep, n - s);
        fetch->Upto(first + s + m, total);
        convert(views + s, m, results + s);
    }
}

// A column of plain texts is viewed and converted with the GIL released once for it all: the GIL
// passed between threads a chunk at a time costs more than the viewing (docs/python.md,
// Threads). A chunk with other objects is viewed with the GIL from its first such object on,
// then converted without it. `fetch`, if any, is fetched meanwhile.
template <class Result>
void ConvertObjects(const ObjectColumn& column, const Codec& codec, const char* function,
                    ConvertChunk<Result> convert, Result* results, Fetch* fetch = nullptr) {
    const std::size_t count = column.count;
    PyObject* const* items = column.items;
    std::vector<std::string_view> views(std::min(count, kObjectChunk));
    Holds holds;               // for the chunk being viewed: encoded copies, buffer exports
    std::size_t converted = 0; // items[0..converted) are converted
    std::size_t viewed = 0;    // items[converted..viewed) are viewed
    while (converted < count) {
        {
            py::gil_scoped_release released;
            while (converted < count) {
                const std::size_t end = std::min(converted + kObjectChunk, count);
                viewed = ViewPlainTexts(items, viewed, end, converted, views.data());
                if (viewed < end) break; // an item that needs the GIL
                ConvertFetching(convert, views.data(), end - converted, results + converted, fetch,
                                converted, count);
                converted = end;
            }
        }
        if (converted == count) break;
        holds.Release(); // the chunks before are converted
        const std::size_t end = std::min(converted + kObjectChunk, count);
        for (; viewed < end; ++viewed) {
            PyObject* item = items[viewed];
            if (IsPlainText(item)) {
                views[viewed - converted] = PlainText(item);
                continue;
            }
            views[viewed - converted] = TextOf(item, codec, holds, function,
                                               static_cast<Py_ssize_t>(column.first + viewed));
            if (column.list != nullptr) {
                CheckListSize(column.list, column.listSize, function); // a codec may run any code
            }
        }
    }
    holds.Release();
}

template <class Result>
py::object ConvertObjectColumn(const ObjectColumn& column, const Codec& codec, const char* function,
                               ConvertChunk<Result> convert) {
    Result* results = nullptr;
    py::object out = NewColumn<Result>(column.count, &results);
    ConvertObjects<Result>(column, codec, function, convert, results);
    return out;
}

// Objects ahead of the one being held or let go that are fetched into the cache meanwhile, in
// the passes with the GIL: a cache miss an object costs several nanoseconds there, where other
// threads wait. 256 (12 KB of the usual short bytes) measured better than 64 on 8 threads.
constexpr std::size_t kHoldAhead = 256;

// The items of a window of the caller's list, each held (a reference taken with the GIL) until
// its window is converted, so that another thread that empties or refills the list meanwhile
// frees none of them. Let go with the GIL held.
struct HeldItems {
    std::vector<PyObject*> items;
    std::size_t count = 0;

    HeldItems(const HeldItems&) = delete;
    HeldItems& operator=(const HeldItems&) = delete;
    explicit HeldItems(std::size_t capacity) : items(capacity) {}
    ~HeldItems() { Release(); }
    void Release() {
        for (std::size_t i = 0; i < count; ++i) {
            if (i + kHoldAhead < count) __builtin_prefetch(items[i + kHoldAhead], 1);
            Py_DECREF(items[i]);
        }
        count = 0;
    }
};

// Whether this thread is the only one of the only interpreter: then no other Python code can run
// while the GIL is kept, and nothing can change or free the items of a list meanwhile.
inline bool AloneInTheProcess() {
    PyThreadState* self = PyThreadState_Get();
    PyInterpreterState* interpreter = PyInterpreterState_Head();
    return PyInterpreterState_Next(interpreter) == nullptr &&
           PyInterpreterState_ThreadHead(interpreter) == self &&
           PyThreadState_Next(self) == nullptr;
}

// The objects of a column, read with the GIL held: an "O" array's.
struct ObjectItems {
    const char* base = nullptr;
    npy_intp stride = 0;
    std::size_t count = 0;

    PyObject* At(std::size_t i) const {
        PyObject* item;
        std::memcpy(&item, base + static_cast<npy_intp>(i) * stride, sizeof item);
        return item != nullptr ? item : Py_None;
    }
};

// A caller's list as ConvertWithGilKept reads it: each item where it lies now (a codec may have
// moved them), and its size checked after other code ran.
struct ListItemsNow {
    PyObject* list;
    std::size_t count; // its size when the call began

    PyObject* At(std::size_t i) const { return PyList_GET_ITEM(list, static_cast<Py_ssize_t>(i)); }
    void Check(const char* function) const { CheckListSize(list, count, function); }
};

// The same of an "O" array (a codec may even have resized it, with refcheck=False).
struct ArrayItemsNow {
    PyArrayObject* array;
    std::size_t count;

    PyObject* At(std::size_t i) const {
        PyObject* item;
        std::memcpy(&item,
                    PyArray_BYTES(array) + static_cast<npy_intp>(i) * PyArray_STRIDE(array, 0),
                    sizeof item);
        return item != nullptr ? item : Py_None;
    }
    void Check(const char* function) const {
        if (static_cast<std::size_t>(PyArray_DIM(array, 0)) != count) {
            throw py::value_error(std::string(function) +
                                  ": the array changed size during the call");
        }
    }
};

// Items [start, start + n) of a list or an "O" array converted with the GIL kept throughout, so
// that none of them need be held: the items are read where they lie, each viewed as it comes.
// An item that is not a plain text may run other code (a codec), which may let go of the items
// before it: those are converted first, and the column's size checked after it.
template <class Result, class Items>
void ConvertWithGilKept(const Items& items, std::size_t start, std::size_t n, const Codec& codec,
                        const char* function, ConvertChunk<Result> convert, std::string_view* views,
                        std::size_t chunk, Result* results) {
    Holds holds;             // the encoded copies, buffer exports of the views pending
    std::size_t pending = 0; // views[0..pending) are of items [done, done + pending)
    std::size_t done = 0;    // items [0, done) of the window are converted
    const auto flush = [&] {
        convert(views, pending, results + done);
        done += pending;
        pending = 0;
        holds.Release();
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kHoldAhead < n) __builtin_prefetch(items.At(start + i + kHoldAhead));
        PyObject* item = items.At(start + i);
        if (IsPlainText(item)) {
            views[pending++] = PlainText(item);
        } else {
            flush();
            views[pending++] =
                TextOf(item, codec, holds, function, static_cast<Py_ssize_t>(start + i));
            items.Check(function);
        }
        if (pending == chunk) flush();
    }
    flush();
}

// A column of `count` items, converted by a thread alone in the process: with the GIL kept a
// window at a time, and let go between windows for a thread that appears meanwhile (a C
// library's, through PyGILState_Ensure), which then has it at once.
template <class Result, class Items>
void ConvertAloneWithGil(const Items& items, std::size_t count, std::size_t first,
                         const Codec& codec, const char* function, ConvertChunk<Result> convert,
                         Result* results) {
    std::vector<std::string_view> views(std::min(count, kObjectChunk));
    for (std::size_t start = first; start < count; start += kListWindow) {
        if (start != first) {
            py::gil_scoped_release yielded;
        }
        items.Check(function);
        ConvertWithGilKept<Result>(items, start, std::min(kListWindow, count - start), codec,
                                   function, convert, views.data(), views.size(), results + start);
    }
}

// The caller's list or "O" array, a window at a time. With the GIL: the window before is let go
// (its objects still in the cache from its conversion), the column's size checked, and each item
// of the window held, the objects ahead fetched meanwhile. Then, without the GIL, the window's
// items are viewed and converted as any column of objects (ConvertObjects: a str for the codec
// or a buffer to export with the GIL). The GIL is held only to hold and let go, a small part of
// a text's cost, and 8 threads on 8 lists queue for it for as long as that: viewing the items in
// the same pass, with the GIL, held it longer, and they ran slower. The next window's objects are
// fetched into the cache while this one converts (through a copy of its pointers), which 8
// threads gain by (docs/python.md, Speed, has the figures of both). A thread alone in the
// process keeps the GIL instead, and holds nothing (ConvertAloneWithGil). `list` is the caller's
// list, whose size is checked after a codec, or null.
template <class Result, class Items>
py::object ConvertHeldWindows(const Items& source, PyObject* list, const Codec& codec,
                              const char* function, ConvertChunk<Result> convert) {
    const std::size_t count = source.count;
    Result* results = nullptr;
    py::object out = NewColumn<Result>(count, &results);
    const std::size_t window = std::min(count, kListWindow);
    HeldItems held(window);
    std::vector<PyObject*> ahead(count > window ? window : 0); // the next window's, to fetch
    for (std::size_t start = 0; start < count; start += window) {
        held.Release();
        source.Check(function);
        const std::size_t n = std::min(window, count - start);
        if (AloneInTheProcess()) {
            // No thread to share the GIL with: holding and letting go of each item would cost
            // about a sixth of the conversion for nothing.
            ConvertAloneWithGil<Result>(source, count, start, codec, function, convert, results);
            break;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kHoldAhead < n) __builtin_prefetch(source.At(start + i + kHoldAhead), 1);
            PyObject* item = source.At(start + i);
            Py_INCREF(item);
            held.items[i] = item;
        }
        held.count = n;
        Fetch fetch;
        fetch.items = ahead.data();
        fetch.count = std::min(window, count - start - n);
        for (std::size_t j = 0; j < fetch.count; ++j) ahead[j] = source.At(start + n + j);
        ObjectColumn column;
        column.items = held.items.data();
        column.count = n;
        column.first = start;
        column.list = list;
        column.listSize = count;
        ConvertObjects<Result>(column, codec, function, convert, results + start, &fetch);
    }
    held.Release();
    source.Check(function); // other threads ran while the GIL was released
    return out;
}

// An object that is not a list, a tuple or an array but that numpy can make an array of (a pandas
// Series or Index, anything with __array__) as that array, kept in `made`; any other as it is.
PyObject* ArrayOf(PyObject* object, py::object& made);

template <class Result>
py::object ConvertColumn(py::handle given, py::handle encoding, const char* function,
                         ConvertChunk<Result> convert, ConvertRecords<Result> convertRecords) {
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
    texts = ArrayOf(texts, array);
    if (PyArray_Check(texts)) {
        auto* values = reinterpret_cast<PyArrayObject*>(texts);
        if (PyArray_NDIM(values) != 1) {
            throw py::type_error(std::string(function) + " takes a 1-dimensional array of texts");
        }
        switch (PyArray_DESCR(values)->kind) {
        case 'S':
            return ConvertBytesArray<Result>(values, convertRecords);
        case 'U':
            if (!PyArray_ISNOTSWAPPED(values)) {
                // Another machine's byte order: numpy swaps it into a copy first.
                array = py::reinterpret_borrow<py::object>(texts).attr("astype")(
                    py::reinterpret_borrow<py::object>(texts).attr("dtype").attr("newbyteorder")(
                        "="));
                values = reinterpret_cast<PyArrayObject*>(array.ptr());
            }
            return ConvertUnicodeArray<Result>(values, codec, function, convert, convertRecords);
        case 'O': {
            // As a list is: another thread may store into the array meanwhile.
            const ArrayItemsNow items{values, static_cast<std::size_t>(PyArray_DIM(values, 0))};
            return ConvertHeldWindows<Result>(items, nullptr, codec, function, convert);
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
    if (PyList_CheckExact(texts)) {
        const ListItemsNow items{texts, static_cast<std::size_t>(PyList_GET_SIZE(texts))};
        return ConvertHeldWindows<Result>(items, texts, codec, function, convert);
    }
    ObjectColumn column;
    if (PyTuple_CheckExact(texts)) {
        column.owner = py::reinterpret_borrow<py::object>(texts);
    } else {
        // Any other iterable as a list of its items, which no other code sees. An iterable's own
        // error (a generator's, KeyboardInterrupt) comes out as it is.
        column.owner = py::reinterpret_steal<py::object>(PySequence_List(texts));
    }
    if (!column.owner) throw py::error_already_set();
    column.items = PySequence_Fast_ITEMS(column.owner.ptr());
    column.count = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(column.owner.ptr()));
    return ConvertObjectColumn<Result>(column, codec, function, convert);
}

} // namespace valbench_python
