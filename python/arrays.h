// The ensemble's numbers as NumPy arrays of numpy.longdouble, which on x86-64
// Linux is the x87 80-bit format of the program itself. Values are copied as
// their ten bytes in both directions, never through arithmetic, so every
// pattern (all 64 bits of the significand, NaN payloads, infinities,
// denormals) goes in and comes out unchanged.
#pragma once

#include <pybind11/numpy.h>

#include <array>

#include "core/global.h"

namespace orv::python {

namespace py = pybind11;

// Three per-slot arrays (x, y, z) of slots 1..100.
using SlotColumns = std::array<SlotArray<Extended>*, 3>;

// A read-only (100, 3) array: row j - 1 holds slot j of the three columns.
py::array SlotTable(const SlotColumns& columns);

// Stores a (100, 3) array into every column given for x, y and z (the
// current arrays and their Next and View copies). Anything NumPy can turn
// into numbers is taken; a float64 array converts exactly. Throws
// ValueError for another shape, with nothing changed.
void StoreSlotTable(py::handle value, const char* name, const std::array<SlotColumns, 3>& targets,
                    int targetCount);

// The 19 run parameters as a read-only (19,) array, and back.
py::array ParameterArray(const TRunParameters& parameters);
void StoreParameters(py::handle value, TRunParameters& parameters);

// The presence of slots 1..100 as a read-only (100,) bool array.
py::array PresenceArray(const SlotArray<uint8_t>& present);
// Stores presence flags; a slot that stays present keeps its own non-zero
// byte, so bytes other than 1 survive as the file had them.
void StorePresence(py::handle value, SlotArray<uint8_t>& present);

// A read-only (n,) array of the given values.
py::array ExtendedVector(const Extended* values, int n);

}  // namespace orv::python
