#include "texts.h"

#include <cstring>

namespace valbench_python {

namespace {

// Each codec name a call has named, mapped to whether that codec writes ASCII as itself. Used with
// the GIL held; the names are few (a program names a handful of codecs, spelled a few ways).
PyObject* codec_verdicts = nullptr;

bool WritesAsciiAsItself(const char* name) {
    static PyObject* probe = nullptr; // the 128 ASCII characters, in order
    if (probe == nullptr) {
        char ascii[128];
        for (int c = 0; c < 128; ++c) ascii[c] = static_cast<char>(c);
        probe = PyUnicode_DecodeASCII(ascii, 128, "strict");
        if (probe == nullptr) throw py::error_already_set();
    }
    PyObject* written = PyUnicode_AsEncodedString(probe, name, "strict");
    if (written == nullptr) {
        // No such codec: LookupError, as str.encode gives. A codec that cannot write some ASCII
        // character does not write ASCII as itself.
        if (PyErr_ExceptionMatches(PyExc_LookupError)) throw py::error_already_set();
        PyErr_Clear();
        return false;
    }
    const bool same = PyBytes_Check(written) && PyBytes_GET_SIZE(written) == 128 &&
                      std::memcmp(PyBytes_AS_STRING(written), PyUnicode_DATA(probe), 128) == 0;
    Py_DECREF(written);
    return same;
}

} // namespace

Codec CodecOf(py::handle encoding, const char* function) {
    Codec codec;
    PyObject* name = encoding.ptr();
    // The default, and an 'ascii' written in the call (CPython interns such literals), known by
    // its address: comparing the characters cost about as much as a short text's conversion.
    static PyObject* const interned_ascii = PyUnicode_InternFromString("ascii");
    if (name == interned_ascii) {
        codec.name = name;
        return codec;
    }
    if (!PyUnicode_Check(name)) {
        throw py::type_error(std::string(function) + ": encoding is a codec name (str), not " +
                             TypeName(name));
    }
    codec.name = name;
    if (PyUnicode_CompareWithASCIIString(name, "ascii") == 0) return codec;
    codec.ascii = false;
    Py_ssize_t size = 0;
    const char* spelling = PyUnicode_AsUTF8AndSize(name, &size);
    if (spelling == nullptr) throw py::error_already_set();
    codec.spelling.assign(spelling, static_cast<std::size_t>(size));
    if (codec_verdicts == nullptr) {
        codec_verdicts = PyDict_New();
        if (codec_verdicts == nullptr) throw py::error_already_set();
    }
    PyObject* verdict = PyDict_GetItemWithError(codec_verdicts, name);
    if (verdict == nullptr) {
        if (PyErr_Occurred()) throw py::error_already_set();
        if (std::strlen(spelling) != static_cast<std::size_t>(size)) {
            throw py::value_error(std::string(function) + ": encoding has a zero character");
        }
        verdict = WritesAsciiAsItself(spelling) ? Py_True : Py_False;
        if (PyDict_SetItem(codec_verdicts, name, verdict) != 0) throw py::error_already_set();
    }
    if (verdict != Py_True) {
        throw py::value_error(std::string(function) + ": the codec " + codec.spelling +
                              " does not write ASCII characters as ASCII bytes (a byte-order "
                              "mark, or more than one byte a character), and texts are read "
                              "as ASCII bytes: decode the text first, or name an "
                              "ASCII-compatible codec such as utf-8 or latin-1");
    }
    return codec;
}

void Holds::Release() {
    for (PyObject* object : objects) Py_DECREF(object);
    objects.clear();
    for (const auto& buffer : buffers) PyBuffer_Release(buffer.get());
    buffers.clear();
}

void RaiseWithElement(const char* function, Py_ssize_t index) {
    if (index >= 0) {
        PyObject *type, *value, *traceback;
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        const std::string note = std::string(function) + ": in element " + std::to_string(index);
        PyObject* done = PyObject_CallMethod(value, "add_note", "s", note.c_str());
        if (done == nullptr) PyErr_Clear(); // before Python 3.11: the exception as it is
        Py_XDECREF(done);
        PyErr_Restore(type, value, traceback);
    }
    throw py::error_already_set();
}

namespace {

// `what` says what the object is instead: "int", "a memoryview that is not contiguous".
[[noreturn]] void RaiseNotText(const char* function, Py_ssize_t index, const std::string& what) {
    if (index < 0) {
        throw py::type_error(std::string(function) +
                             " takes a text (bytes, str or a contiguous byte buffer), not " + what);
    }
    throw py::type_error(std::string(function) +
                         " takes texts (bytes, str or contiguous byte buffers), not " + what +
                         " (element " + std::to_string(index) + ")");
}

// A buffer format of single bytes. A byte order before it (ctypes writes "<c" for a c_char
// array) says nothing of one byte.
bool IsByteFormat(const char* format) {
    if (format == nullptr) return true;
    if (format[0] != '\0' && std::strchr("@=<>!", format[0]) != nullptr) ++format;
    return std::strcmp(format, "B") == 0 || std::strcmp(format, "b") == 0 ||
           std::strcmp(format, "c") == 0;
}

} // namespace

std::string_view TextOf(PyObject* text, const Codec& codec, Holds& holds, const char* function,
                        Py_ssize_t index, bool* terminated) {
    if (terminated != nullptr) *terminated = false;
    if (PyBytes_Check(text)) {
        if (terminated != nullptr) *terminated = true;
        return {PyBytes_AS_STRING(text), static_cast<std::size_t>(PyBytes_GET_SIZE(text))};
    }
    if (PyUnicode_Check(text)) {
        if (PyUnicode_IS_ASCII(text)) {
            // Every codec taken writes ASCII as itself: the str's own characters are its bytes.
            if (terminated != nullptr) *terminated = true;
            return {static_cast<const char*>(PyUnicode_DATA(text)),
                    static_cast<std::size_t>(PyUnicode_GET_LENGTH(text))};
        }
        PyObject* encoded = PyUnicode_AsEncodedString(
            text, codec.ascii ? "ascii" : codec.spelling.c_str(), "strict");
        if (encoded == nullptr) RaiseWithElement(function, index);
        holds.objects.push_back(encoded);
        if (terminated != nullptr) *terminated = true;
        return {PyBytes_AS_STRING(encoded), static_cast<std::size_t>(PyBytes_GET_SIZE(encoded))};
    }
    if (PyObject_CheckBuffer(text)) {
        Py_buffer& buffer = *holds.buffers.emplace_back(std::make_unique<Py_buffer>());
        if (PyObject_GetBuffer(text, &buffer, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) != 0) {
            holds.buffers.pop_back();
            if (!PyErr_ExceptionMatches(PyExc_BufferError)) RaiseWithElement(function, index);
            PyErr_Clear();
            RaiseNotText(function, index, "a " + TypeName(text) + " that is not contiguous");
        }
        if (buffer.itemsize != 1 || buffer.ndim > 1 || !IsByteFormat(buffer.format)) {
            // A buffer of bytes in rows and columns is no text: say so, not its (byte) format.
            const std::string what =
                buffer.itemsize == 1 && IsByteFormat(buffer.format)
                    ? " of " + std::to_string(buffer.ndim) + " dimensions"
                    : " of items of format '" +
                          std::string(buffer.format != nullptr ? buffer.format : "B") + "'";
            PyBuffer_Release(&buffer);
            holds.buffers.pop_back();
            RaiseNotText(function, index, "a " + TypeName(text) + what);
        }
        return {static_cast<const char*>(buffer.buf), static_cast<std::size_t>(buffer.len)};
    }
    RaiseNotText(function, index, TypeName(text));
}

} // namespace valbench_python
