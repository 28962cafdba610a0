#include "arrays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

// The array is a copy, so writing to an element could never reach the ensemble. With the flag off
// NumPy raises an error instead of losing the write silently.
py::array ReadOnly(py::array a) {
  a.attr("flags").attr("writeable") = false;
  return a;
}

// Only the value's own bytes are copied, so the zeros ZeroArray put in the padding survive.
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
  // These kinds need no look at the elements. Python integers too large for 64 bits arrive as kind
  // 'O' and go through the loop below.
  if (kind == 'b' || kind == 'i' || kind == 'u' || kind == 'f') return;
  if (kind != 'O') {
    throw py::type_error(std::string(name) + " must hold real numbers, not " +
                         py::str(a.dtype()).cast<std::string>());
  }
  const py::object real = py::module_::import("numbers").attr("Real");
  // The dtype of an object array says nothing about its elements, so each is tested: [1, None] is
  // refused at None. PyObject_IsInstance gives -1 when the test itself fails, which counts as a
  // refusal too.
  for (const py::handle item : a.attr("flat")) {
    if (PyObject_IsInstance(item.ptr(), real.ptr()) != 1) {
      PyErr_Clear();
      throw py::type_error(std::string(name) + " must hold real numbers, not " + TypeName(item));
    }
  }
}

[[noreturn]] void OutOfRange(const char* name) {
  PyErr_SetString(PyExc_OverflowError,
                  (std::string(name) + " holds a number out of the range of extended precision "
                                       "(at most about 1.19e4932)")
                      .c_str());
  throw py::error_already_set();
}

// p / q (q > 0) rounded once to the nearest 80-bit value, ties to even, as
// the hardware rounds: 64 significand bits, fewer below 2^-16382, down to
// the least subnormal 2^-16445. OverflowError beyond the largest value.
Extended RoundRational(py::int_ p, const py::int_& q, const char* name) {
  const bool negative = p < py::int_(0);
  if (negative) p = py::int_(-p);
  if (!PyObject_IsTrue(p.ptr())) return 0;
  auto bits = [](const py::object& n) { return n.attr("bit_length")().cast<long>(); };
  // A quotient of at least 66 bits: the 64 kept, a rounding bit and one more.
  const long shift = 66 - (bits(p) - bits(q));
  const py::int_ one(1);
  const py::object num = shift >= 0 ? p << py::int_(shift) : py::object(p);
  const py::object den = shift >= 0 ? py::object(q) : q << py::int_(-shift);
  const py::tuple qr = py::reinterpret_steal<py::tuple>(PyNumber_Divmod(num.ptr(), den.ptr()));
  if (!qr) throw py::error_already_set();
  const py::object m = qr[0];
  const bool sticky = PyObject_IsTrue(qr[1].ptr()) != 0;
  const long top = bits(m) - 1 - shift;  // the value lies in [2^top, 2^(top + 1))
  if (top > 16383) OutOfRange(name);
  long lsb = std::max(top - 63, -16445L);  // the exponent of the last bit kept
  const long dropped = lsb + shift;
  py::object mant = m >> py::int_(dropped);
  const py::object rest = m - (mant << py::int_(dropped));
  const py::object half = one << py::int_(dropped - 1);
  const bool odd = PyObject_IsTrue((mant & one).ptr()) != 0;
  if (rest > half || (rest.equal(half) && (sticky || odd))) mant = mant + one;
  if (bits(mant) > 64) mant = mant >> one, ++lsb;  // rounded up to 2^64
  if (lsb + 63 > 16383) OutOfRange(name);
  const Extended v = std::ldexp(static_cast<Extended>(mant.cast<unsigned long long>()), lsb);
  return negative ? -v : v;
}

// One item of an object array, taken exactly: a Python float (numpy's
// float64 among them) as it is, an integer or rational (int, bool, numpy
// integers, Fraction) rounded once; nullopt for other numbers.
std::optional<Extended> ExactItem(py::handle item, const char* name) {
  if (PyFloat_Check(item.ptr())) return static_cast<Extended>(PyFloat_AsDouble(item.ptr()));
  static const py::object rational = py::module_::import("numbers").attr("Rational");
  if (PyObject_IsInstance(item.ptr(), rational.ptr()) != 1) return std::nullopt;
  return RoundRational(item.attr("numerator"), item.attr("denominator"), name);
}

// An array of Python objects, every number rounded once; nullopt for other
// arrays, which numpy converts exactly itself.
std::optional<ExtendedInput> ExactObjectInput(py::handle value, const char* name) {
  const py::array a = py::array::ensure(value);
  if (!a || a.dtype().kind() != 'O') {
    PyErr_Clear();
    return std::nullopt;
  }
  std::vector<py::ssize_t> shape(a.shape(), a.shape() + a.ndim());
  ExtendedInput out(shape);
  std::memset(out.mutable_data(), 0, static_cast<std::size_t>(out.nbytes()));
  long double* cells = out.mutable_data();
  py::ssize_t k = 0;
  for (const py::handle item : a.attr("flat")) {
    const std::optional<Extended> exact = ExactItem(item, name);
    if (exact) {
      std::memcpy(&cells[k], &*exact, ExtendedBytes);
    } else {
      // numpy's own conversion, of one item (a numpy float of another width).
      const ExtendedInput one = ExtendedInput::ensure(item);
      if (!one) {
        PyErr_Clear();
        throw py::type_error(std::string(name) + " must be an array of numbers");
      }
      std::memcpy(&cells[k], one.data(), ExtendedBytes);
    }
    ++k;
  }
  return out;
}

// value as a C-ordered longdouble array of the given shape.
ExtendedInput ExtendedInputOf(py::handle value, const char* name,
                              const std::vector<py::ssize_t>& shape, const char* shapeText) {
  RequireRealNumbers(value, name);
  std::optional<ExtendedInput> exact = ExactObjectInput(value, name);
  ExtendedInput a = exact ? std::move(*exact) : ExtendedInput::ensure(value);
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
  // The input is fully checked by now, so the targets are filled together or not at all. Cell (0,
  // 2) goes to slot 1 of the third column in each of the first targetCount targets.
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
  // Without this check the conversion to bool would take strings and None by their truth. Real
  // numbers pass, and any non-zero one, such as 0.5, means present.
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
    // The byte is written only when presence changes: a stored 7 stays 7 under True and becomes 0
    // under False, while a stored 0 becomes 1 under True.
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
