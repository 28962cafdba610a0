// Python values as the arguments of the module's functions: integers that
// must fit the program's 32-bit counters, and file paths.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace orv::python {

namespace py = pybind11;

// The name of value's type, for messages: "float", "NoneType".
std::string TypeName(py::handle value);

// An integer (anything with __index__: int, numpy integers) between low and
// high. TypeError for a value that is no integer (a float, a string),
// OverflowError for one outside the range, both naming the argument.
int32_t Int32Of(py::handle value, const char* name, int32_t low, int32_t high);

// A path as os.fspath gives it (str, bytes or an os.PathLike), in the file
// system's encoding. ValueError "embedded null byte" for a path with a NUL,
// as open() gives: the C calls below would stop the name at it.
std::string PathOf(const py::object& path);

}  // namespace orv::python
