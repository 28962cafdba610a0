#include "arrays.h"

#include <cmath>
#include <cstring>
#include <string>

#include "arguments.h"

namespace orv::python {

namespace {

using ExtendedInput = py::array_t<long double, py::array::c_style | py::array::forcecast>;

// A zero-filled array: the six bytes of padding after each value are zeros,
// so that tobytes() of equal values is equal.
py::array_t<long double> ZeroArray(const std::vector<py::ssize_t>& shape) {
  py::array_t<long double> a(shape);
  std::memset(a.mutable_data(), 0, static_cast<std::size_t>(a.nbytes()));
  return a;
}

py::array ReadOnly(py::array a) {
  a.attr("flags").attr("writeable") = false;
  return a;
}

void CopyValue(Extended& to, const long double& from) {
  std::memcpy(&to, &from, ExtendedBytes);
}

std::string ShapeText(const py::array& a) {
  return py::str(a.attr("shape")).cast<std::string>();
}

// NumPy would turn nearly anything into numbers: complex values (dropping
// the imaginary part), dates, None (as NaN) and strings (parsed). Only real
// numbers are taken: booleans, integers and floats of every size, and
// objects that are numbers.Real (Python's int and float, Fraction).
void RequireRealNumbers(py::handle value, const char* name) {
  const py::array a = py::array::ensure(value);
  if (!a) {
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must be an array of real numbers");
  }
  const char kind = a.dtype().kind();
  if (kind == 'b' || kind == 'i' || kind == 'u' || kind == 'f') return;
  if (kind != 'O') {
    throw py::type_error(std::string(name) + " must hold real numbers, not " +
                         py::str(a.dtype()).cast<std::string>());
  }
  const py::object real = py::module_::import("numbers").attr("Real");
  for (const py::handle item : a.attr("flat")) {
    if (PyObject_IsInstance(item.ptr(), real.ptr()) != 1) {
      PyErr_Clear();
      throw py::type_error(std::string(name) + " must hold real numbers, not " + TypeName(item));
    }
  }
}

// value as a C-ordered longdouble array of the given shape.
ExtendedInput ExtendedInputOf(py::handle value, const char* name,
                              const std::vector<py::ssize_t>& shape, const char* shapeText) {
  RequireRealNumbers(value, name);
  ExtendedInput a = ExtendedInput::ensure(value);
  if (!a) {
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must be an array of numbers");
  }
  bool same = a.ndim() == static_cast<py::ssize_t>(shape.size());
  for (std::size_t d = 0; same && d < shape.size(); ++d) same = a.shape(d) == shape[d];
  if (!same) {
    throw py::value_error(std::string(name) + " must have the shape " + shapeText + ", not " +
                          ShapeText(a));
  }
  return a;
}

}  // namespace

py::array SlotTable(const SlotColumns& columns) {
  auto a = ZeroArray({MaxTaons, 3});
  auto cells = a.mutable_unchecked<2>();
  for (int j = 1; j <= MaxTaons; ++j) {
    for (int c = 0; c < 3; ++c) CopyValue(cells(j - 1, c), (*columns[c])[j]);
  }
  return ReadOnly(a);
}

void StoreSlotTable(py::handle value, const char* name, const std::array<SlotColumns, 3>& targets,
                    int targetCount) {
  const ExtendedInput a = ExtendedInputOf(value, name, {MaxTaons, 3}, "(100, 3)");
  const auto cells = a.unchecked<2>();
  for (int t = 0; t < targetCount; ++t) {
    for (int j = 1; j <= MaxTaons; ++j) {
      for (int c = 0; c < 3; ++c) CopyValue((*targets[t][c])[j], cells(j - 1, c));
    }
  }
}

py::array ParameterArray(const TRunParameters& parameters) {
  auto a = ZeroArray({TRunParameters::Count});
  auto cells = a.mutable_unchecked<1>();
  for (int k = 0; k < TRunParameters::Count; ++k) CopyValue(cells(k), parameters[k]);
  return ReadOnly(a);
}

void StoreParameters(py::handle value, TRunParameters& parameters) {
  const ExtendedInput a = ExtendedInputOf(value, "parameters", {TRunParameters::Count}, "(19,)");
  const auto cells = a.unchecked<1>();
  // A time step that is no number or infinite is no run, as the runner's
  // --dt refuses it; the other parameters are taken as they come.
  if (!std::isfinite(cells(0))) {
    throw py::value_error("parameters[0], the time step dt, must be a finite number, not " +
                          py::repr(py::float_(static_cast<double>(cells(0)))).cast<std::string>());
  }
  for (int k = 0; k < TRunParameters::Count; ++k) CopyValue(parameters[k], cells(k));
}

py::array PresenceArray(const SlotArray<uint8_t>& present) {
  py::array_t<bool> a(MaxTaons);
  auto cells = a.mutable_unchecked<1>();
  for (int j = 1; j <= MaxTaons; ++j) cells(j - 1) = present[j] != 0;
  return ReadOnly(a);
}

void StorePresence(py::handle value, SlotArray<uint8_t>& present) {
  using BoolInput = py::array_t<bool, py::array::c_style | py::array::forcecast>;
  RequireRealNumbers(value, "present");
  const BoolInput a = BoolInput::ensure(value);
  if (!a) {
    PyErr_Clear();
    throw py::type_error("present must be an array of truth values");
  }
  if (a.ndim() != 1 || a.shape(0) != MaxTaons) {
    throw py::value_error("present must have the shape (100,), not " + ShapeText(a));
  }
  const auto cells = a.unchecked<1>();
  for (int j = 1; j <= MaxTaons; ++j) {
    if (cells(j - 1) != (present[j] != 0)) present[j] = cells(j - 1) ? 1 : 0;
  }
}

py::array ExtendedVector(const Extended* values, int n) {
  auto a = ZeroArray({n});
  auto cells = a.mutable_unchecked<1>();
  for (int k = 0; k < n; ++k) CopyValue(cells(k), values[k]);
  return ReadOnly(a);
}

}  // namespace orv::python
