// Trajectories read back from Python: the frames of an extended XYZ file with
// exact numpy.longdouble arrays (orvanta/_trajectory.py makes them frames).
#pragma once

#include <pybind11/pybind11.h>

namespace orv::python {

// Adds the class _TrajectoryReader(path): an iterator over the frames of
// the file, each a tuple (step, time, species, slots, positions,
// velocities, parameters); step, time, slots and parameters are None where
// the frame has none. Opening and reading fail with OSError.
void RegisterTrajectoryReader(pybind11::module_& m);

}  // namespace orv::python
