/*
 * Makes the Python objects the column conversions need, a str from a padded element and an array
 * from an array-like; both functions need the GIL.
 */
#include "columns.h"

namespace valbench_python {

py::object UnicodeElement(const char* item, std::size_t chars) {
    std::vector<Py_UCS4> text(chars);
    // Copied first, as an element in a strided array may not be aligned.
    std::memcpy(text.data(), item, chars * 4);
    while (!text.empty() && text.back() == 0) text.pop_back();
    PyObject* made = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, text.data(),
                                               static_cast<Py_ssize_t>(text.size()));
    if (made == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(made);
}

PyObject* ArrayOf(PyObject* object, py::object& made) {
    if (PyArray_Check(object) || PyList_Check(object) || PyTuple_Check(object)) return object;
    PyObject* method = PyObject_GetAttrString(object, "__array__");
    if (method == nullptr) {
        // Having no __array__ is no error here, so the pending exception is cleared.
        PyErr_Clear();
        return object;
    }
    Py_DECREF(method);
    made = py::reinterpret_steal<py::object>(PyArray_FROM_O(object));
    if (!made) throw py::error_already_set();
    return made.ptr();
}

} // namespace valbench_python
