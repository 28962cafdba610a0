// Ensemble.forces(): the force on every slot as the next step computes it.
#pragma once

#include <pybind11/numpy.h>

#include "core/law.h"
#include "ensemble.h"

namespace orv::python {

namespace py = pybind11;

// A read-only (100, 3) numpy.longdouble array, row j - 1 the force on slot j
// from the current positions, by the ensemble's own evaluator on `threads`
// threads (0: as a run would choose). A floating-point error raises
// orvanta.FloatingPointError with its cause where one can be named.
py::array EnsembleForces(Ensemble& e, const LawSwitches& law, int threads);

}  // namespace orv::python
