/*
 * Turns Python arguments into C++ values and reports bad ones as Python exceptions that name the
 * type or the limits. Each function returns a finished copy, so callers keep no reference to the
 * Python object.
 */
#include "arguments.h"

namespace orv::python {

std::string TypeName(py::handle value) {
  return py::type::handle_of(value).attr("__name__").cast<std::string>();
}

int32_t Int32Of(py::handle value, const char* name, int32_t low, int32_t high) {
  // bool is an int to Python, but True steps is a mistake, not a count.
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
    throw py::type_error(std::string(name) + " must be an integer, not " + TypeName(value));
  }
  const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) throw py::error_already_set();
  int overflow = 0;
  // An integer past 64 bits, such as 2**70, also returns -1, but sets overflow and raises nothing.
  // PyErr_Occurred therefore tells a real failure from both that case and a genuine -1.
  const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0 || v < low || v > high) {
    PyErr_SetString(PyExc_OverflowError, (std::string(name) + " must be between " +
                                          std::to_string(low) + " and " + std::to_string(high))
                                             .c_str());
    throw py::error_already_set();
  }
  return static_cast<int32_t>(v);
}

std::string PathOf(const py::object& path) {
  // fsencode leaves bytes as they are.
  std::string bytes = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
  if (bytes.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return bytes;
}

}  // namespace orv::python
