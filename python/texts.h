// One text's bytes, as the module reads them: from bytes, a bytearray, any other contiguous byte
// buffer (memoryview, mmap, array.array of bytes), or a str encoded by the call's codec.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace valbench_python {

namespace py = pybind11;

// The codec of a call's `encoding`, looked up once per call. Texts are read as ASCII bytes, so a
// codec is taken only if it writes each of the 128 ASCII characters as that same byte: utf-16
// and utf-32 (a byte-order mark, then two or four bytes a character), utf-8-sig (a mark) or an
// EBCDIC page would turn "12" into bytes that VAL reads as another number or as 0. Such a codec
// raises ValueError; so an ASCII str is its own encoding, and only a str with other characters is
// handed to the codec.
struct Codec {
    PyObject* name = nullptr; // the call's `encoding` argument (borrowed), a str
    std::string spelling;     // its UTF-8 form, for the C codec calls
    bool ascii = true;        // the default "ascii": a str with other characters is refused
};

// Raises TypeError unless `encoding` is a str, LookupError for a name no codec has, ValueError for
// a codec that does not write ASCII as itself. The verdict on a name is kept for later calls.
Codec CodecOf(py::handle encoding, const char* function);

// What keeps texts alive and in place while they are read (a column's, without the GIL): a
// reference to each object that holds bytes (or to the encoded copy of a str), and the buffer
// export of each other buffer, which also keeps a bytearray from being resized under the view.
// Released with the GIL held.
struct Holds {
    std::vector<PyObject*> objects;
    // Each in place (an export may point into its own Py_buffer), and none allocated for a call
    // that exports nothing.
    std::vector<std::unique_ptr<Py_buffer>> buffers;

    Holds() = default;
    Holds(const Holds&) = delete;
    Holds& operator=(const Holds&) = delete;
    ~Holds() { Release(); }
    void Release();
};

// The bytes of `text`, valid while the caller keeps `text` alive and `holds` unreleased (an
// encoded copy of a str and a buffer's export go into `holds`; bytes and an ASCII str are read
// where they lie). `index` is its place in a column (or -1), for the messages: TypeError for an
// object that is no text and for a buffer that is not contiguous bytes; a codec's own error
// (UnicodeEncodeError names the character and its place) gets a note with the element.
// `terminated` says whether a zero byte follows the bytes (vorn reads up to one).
std::string_view TextOf(PyObject* text, const Codec& codec, Holds& holds, const char* function,
                        Py_ssize_t index, bool* terminated = nullptr);

// Adds "FUNCTION: in element INDEX" to the exception being raised, which stays the codec's own.
[[noreturn]] void RaiseWithElement(const char* function, Py_ssize_t index);

// The name of an object's type, for messages ("int", "NoneType", "numpy.float64").
inline std::string TypeName(PyObject* object) {
    return Py_TYPE(object)->tp_name;
}

} // namespace valbench_python
