#include "functions.h"

#include <structmember.h>

#include <cstddef>

namespace valbench_python {

namespace {

struct Function {
    PyObject ob_base;          // what PyObject_HEAD declares
    vectorcallfunc vectorcall; // CallBuiltin (CPython finds it at tp_vectorcall_offset)
    PyObject* builtin;         // the builtin it stands for
    PyObject* name;
    PyObject* module;      // "valbench", where pickle and pydoc find it
    PyObject* signature;   // made when first asked for, or null
    PyObject* annotations; // likewise
    PyObject* weakrefs;    // its weak references, as a builtin takes them (a cache keyed by
                           // functions holds them so)
};

Function* Self(PyObject* object) {
    return reinterpret_cast<Function*>(object);
}

PyObject* CallBuiltin(PyObject* callable, PyObject* const* args, std::size_t nargsf,
                      PyObject* kwnames) {
    return PyObject_Vectorcall(Self(callable)->builtin, args, nargsf, kwnames);
}

// The builtin's attribute `name`: its __doc__ (the docstring after the signature line) or its
// __text_signature__ (that line).
PyObject* OfBuiltin(PyObject* self, const char* name) {
    return PyObject_GetAttrString(Self(self)->builtin, name);
}

// valbench/_signatures.py's `maker` for this function, kept in `*kept`.
PyObject* Declared(PyObject* self, const char* maker, PyObject** kept) {
    if (*kept == nullptr) {
        PyObject* signatures = PyImport_ImportModule("valbench._signatures");
        if (signatures == nullptr) return nullptr;
        PyObject* made = PyObject_CallMethod(signatures, maker, "O", Self(self)->name);
        Py_DECREF(signatures);
        if (made == nullptr) return nullptr;
        if (*kept == nullptr) {
            *kept = made;
        } else {
            Py_DECREF(made); // another thread made it meanwhile (the import may let go of the GIL)
        }
    }
    Py_INCREF(*kept);
    return *kept;
}

PyObject* GetName(PyObject* self, void*) {
    Py_INCREF(Self(self)->name);
    return Self(self)->name;
}
PyObject* GetDoc(PyObject* self, void*) {
    return OfBuiltin(self, "__doc__");
}
PyObject* GetTextSignature(PyObject* self, void*) {
    return OfBuiltin(self, "__text_signature__");
}
PyObject* GetSignature(PyObject* self, void*) {
    return Declared(self, "signature_of", &Self(self)->signature);
}
PyObject* GetAnnotations(PyObject* self, void*) {
    return Declared(self, "annotations_of", &Self(self)->annotations);
}

PyGetSetDef kGetSets[] = {{"__name__", GetName, nullptr, nullptr, nullptr},
                          {"__qualname__", GetName, nullptr, nullptr, nullptr},
                          {"__doc__", GetDoc, nullptr, nullptr, nullptr},
                          {"__text_signature__", GetTextSignature, nullptr, nullptr, nullptr},
                          {"__signature__", GetSignature, nullptr, nullptr, nullptr},
                          {"__annotations__", GetAnnotations, nullptr, nullptr, nullptr},
                          {nullptr, nullptr, nullptr, nullptr, nullptr}};

PyMemberDef kMembers[] = {{"__module__", T_OBJECT, offsetof(Function, module), READONLY, nullptr},
                          {nullptr, 0, 0, 0, nullptr}};

// Pickled, and copied, by its name in the package, as a builtin is.
PyObject* Reduce(PyObject* self, PyObject*) {
    return GetName(self, nullptr);
}

PyMethodDef kMethods[] = {{"__reduce__", Reduce, METH_NOARGS, nullptr},
                          {nullptr, nullptr, 0, nullptr}};

PyObject* Repr(PyObject* self) {
    return PyUnicode_FromFormat("<valbench function %U>", Self(self)->name);
}

// A function found on a class or an instance is itself, as a builtin is (no method is bound);
// having __get__ is also what makes inspect and pydoc take it for a routine.
PyObject* Get(PyObject* self, PyObject*, PyObject*) {
    Py_INCREF(self);
    return self;
}

void Dealloc(PyObject* self) {
    Function* function = Self(self);
    if (function->weakrefs != nullptr) PyObject_ClearWeakRefs(self);
    Py_XDECREF(function->builtin);
    Py_XDECREF(function->name);
    Py_XDECREF(function->module);
    Py_XDECREF(function->signature);
    Py_XDECREF(function->annotations);
    PyObject_Free(self);
}

PyTypeObject MakeType() {
    PyTypeObject type{};
    type.ob_base.ob_base.ob_refcnt = 1; // a static type, as PyVarObject_HEAD_INIT makes one
    type.tp_name = "valbench._valbench.function";
    type.tp_basicsize = sizeof(Function);
    type.tp_dealloc = Dealloc;
    type.tp_vectorcall_offset = offsetof(Function, vectorcall);
    type.tp_weaklistoffset = offsetof(Function, weakrefs);
    type.tp_repr = Repr;
    type.tp_call = PyVectorcall_Call;
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL;
    type.tp_doc = "A function of valbench.";
    type.tp_methods = kMethods;
    type.tp_members = kMembers;
    type.tp_getset = kGetSets;
    type.tp_descr_get = Get;
    return type;
}

PyTypeObject kFunctionType = MakeType();

} // namespace

void Typed(py::module_& module, const char* name) {
    if (PyType_Ready(&kFunctionType) != 0) throw py::error_already_set();
    py::object builtin = module.attr(name);
    Function* function = PyObject_New(Function, &kFunctionType);
    if (function == nullptr) throw py::error_already_set();
    function->vectorcall = CallBuiltin;
    function->builtin = builtin.release().ptr();
    function->name = PyUnicode_FromString(name);
    function->module = PyUnicode_FromString("valbench");
    function->signature = nullptr;
    function->annotations = nullptr;
    function->weakrefs = nullptr;
    py::object typed = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(function));
    if (function->name == nullptr || function->module == nullptr) throw py::error_already_set();
    module.attr(name) = typed;
}

} // namespace valbench_python
