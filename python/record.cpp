/*
 * Turns the file arguments of a Python run into one RunFiles, and checks its targets before the
 * run starts. An argument of None becomes an empty path, and an empty path means no such file from
 * there on. Only the paths that are set are compared with each other or checked.
 */
#include "record.h"

#include <pybind11/stl.h>

#include "arguments.h"
#include "io/files.h"

namespace orv::python {

namespace {

std::string OptionalPath(const py::object& value) {
  return value.is_none() ? std::string() : PathOf(value);
}

TrajectorySpecies SpeciesOf(const py::object& value) {
  if (value.is_none()) return DefaultSpecies;
  // A str is a sequence too: without the first test 'HHe' would pass as the three names H, H and
  // e.
  if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value) ||
      py::len(value) != 3) {
    throw py::value_error("species must be three names, such as ('H', 'He', 'Li')");
  }
  TrajectorySpecies species;
  for (std::size_t g = 0; g < 3; ++g) {
    const py::object name = value[py::int_(g)];
    if (!py::isinstance<py::str>(name)) throw py::type_error("species must be three str");
    species[g] = name.cast<std::string>();
    // A space or a quote inside a name could not be told from the end of a field in the written
    // text.
    if (species[g].empty() || species[g].find_first_of(" \t\r\n\"") != std::string::npos) {
      throw py::value_error("species names must be non-empty, without spaces or quotes");
    }
  }
  return species;
}

}  // namespace

RunFiles RunFilesOf(const py::object& trajectory, const py::object& log,
                    const py::object& checkpoint, const py::object& species) {
  RunFiles f;
  f.record.trajectory = OptionalPath(trajectory);
  f.record.log = OptionalPath(log);
  f.checkpoint = OptionalPath(checkpoint);
  f.record.species = SpeciesOf(species);
  struct Named {
    const char* name;
    // A reference into f, so the table below must not outlive it.
    const std::string& path;
  };
  const Named files[] = {
      {"trajectory", f.record.trajectory}, {"log", f.record.log}, {"checkpoint", f.checkpoint}};
  for (std::size_t a = 0; a < 3; ++a) {
    for (std::size_t b = a + 1; b < 3; ++b) {
      // Two files left out both have an empty path and are no clash.
      if (files[a].path.empty() || files[b].path.empty()) continue;
      if (SameFile(files[a].path, files[b].path)) {
        throw py::value_error(std::string(files[b].name) + " '" + files[b].path + "' is the " +
                              files[a].name + " file too");
      }
    }
  }
  return f;
}

void CheckRunFiles(const RunFiles& files) {
  for (const std::string* path : {&files.record.trajectory, &files.record.log, &files.checkpoint}) {
    if (!path->empty()) CheckWritableTarget(*path);
  }
}

}  // namespace orv::python
