// The files a run from Python writes as orvanta-run does: the trajectory and
// the energy log as the run goes, the checkpoint at its end.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "io/runrecord.h"

namespace orv::python {

namespace py = pybind11;

struct RunFiles {
  RunRecordFiles record;
  std::string checkpoint;  // empty: none
  bool Any() const {
    return !record.trajectory.empty() || !record.log.empty() || !checkpoint.empty();
  }
};

// The files of run()'s arguments: None or a path each, species None or three
// names. ValueError for two arguments that name one file or for species
// that are not three names without spaces.
RunFiles RunFilesOf(const py::object& trajectory, const py::object& log,
                    const py::object& checkpoint, const py::object& species);

// Everything that can be known about the files before step 1 (InOutError),
// as the runner checks it.
void CheckRunFiles(const RunFiles& files);

}  // namespace orv::python
