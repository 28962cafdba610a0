#include "trajectory.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstring>
#include <string>

#include "io/trajectoryreader.h"

namespace orv::python {

namespace py = pybind11;

namespace {

// A (rows, 3) longdouble array of one column group of the rows, padding zero.
template <class Column>
py::array Table(const std::vector<TrajectoryRow>& rows, Column column) {
  py::array_t<long double> a({static_cast<py::ssize_t>(rows.size()), py::ssize_t{3}});
  std::memset(a.mutable_data(), 0, static_cast<std::size_t>(a.nbytes()));
  auto cells = a.mutable_unchecked<2>();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      std::memcpy(&cells(static_cast<py::ssize_t>(r), static_cast<py::ssize_t>(c)),
                  &column(rows[r])[c], ExtendedBytes);
    }
  }
  return a;
}

py::array Vector(const Extended* values, int n) {
  py::array_t<long double> a(n);
  std::memset(a.mutable_data(), 0, static_cast<std::size_t>(a.nbytes()));
  for (int k = 0; k < n; ++k) std::memcpy(a.mutable_data(k), &values[k], ExtendedBytes);
  return a;
}

py::object Slots(const std::vector<TrajectoryRow>& rows) {
  py::array_t<int32_t> a(static_cast<py::ssize_t>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].slot == 0) return py::none();
    a.mutable_at(static_cast<py::ssize_t>(r)) = rows[r].slot;
  }
  return a;
}

py::tuple FrameTuple(const TrajectoryFrameData& f) {
  py::list species;
  for (const TrajectoryRow& row : f.rows) species.append(row.species);
  py::object step = f.step ? py::object(py::int_(*f.step)) : py::none();
  py::object time = py::none();
  if (f.time) time = Vector(&*f.time, 1)[py::int_(0)];
  py::object parameters = py::none();
  if (f.parameters) {
    Extended values[TRunParameters::Count];
    for (int k = 0; k < TRunParameters::Count; ++k) values[k] = (*f.parameters)[k];
    parameters = Vector(values, TRunParameters::Count);
  }
  return py::make_tuple(step, time, species, Slots(f.rows),
                        Table(f.rows, [](const TrajectoryRow& r) { return r.position; }),
                        Table(f.rows, [](const TrajectoryRow& r) { return r.velocity; }),
                        parameters);
}

}  // namespace

void RegisterTrajectoryReader(py::module_& m) {
  py::class_<TrajectoryReader>(m, "_TrajectoryReader")
      .def(py::init<std::string>(), py::arg("path"))
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__",
           [](TrajectoryReader& reader) {
             TrajectoryFrameData frame;
             if (!reader.Next(frame)) throw py::stop_iteration();
             return FrameTuple(frame);
           })
      .def_property_readonly("cut_short", [](const TrajectoryReader& reader) -> py::object {
        if (!reader.CutShort()) return py::none();
        return py::str(*reader.CutShort());
      });
}

}  // namespace orv::python
