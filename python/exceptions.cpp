#include "exceptions.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "core/extended.h"
#include "core/failurecause.h"
#include "core/run.h"

namespace orv::python {

namespace py = pybind11;

namespace {

// The exception classes live in Python (orvanta/_errors.py), where they can be
// pickled back from the workers of a sweep.
py::object ErrorClass(const char* name) {
  return py::module_::import("orvanta._errors").attr(name);
}

void Raise(const py::object& error) {
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
}

void RaiseStepFailure(const StepFailure& f) {
  Raise(ErrorClass("FloatingPointError")(f.what(), f.step()));
}

// The program reports a folder where a file should be as access denied;
// Python's own calls raise IsADirectoryError there.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// OSError picks its subclass from the errno value: ENOENT gives
// FileNotFoundError, EACCES PermissionError, EISDIR IsADirectoryError.
void RaiseInOutError(const InOutError& e) {
  // The name as the file system has it, even when it is no valid UTF-8.
  const auto path = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeFSDefaultAndSize(e.path().data(), static_cast<Py_ssize_t>(e.path().size())));
  if (!path) throw py::error_already_set();
  switch (e.kind()) {
    case InOutError::Kind::FileNotFound:
      Raise(py::handle(PyExc_OSError)(ENOENT, e.what(), path));
      return;
    case InOutError::Kind::AccessDenied:
      Raise(py::handle(PyExc_OSError)(IsFolder(e.path()) ? EISDIR : EACCES, e.what(), path));
      return;
    case InOutError::Kind::DiskFull:
      Raise(py::handle(PyExc_OSError)(ENOSPC, e.what(), path));
      return;
    case InOutError::Kind::ReadBeyondEnd:
      Raise(ErrorClass("ReadBeyondEndError")(e.what(), path));
      return;
    case InOutError::Kind::Other:
      break;
  }
  Raise(py::handle(PyExc_OSError)(EIO, e.what(), path));
}

}  // namespace

void RaiseLawFailure(const FloatError& f, const py::object& step, const RunSwitches& sw,
                     const GlobalState& s) {
  const std::string cause = FailureCause(s, sw);
  const py::object named = cause.empty() ? py::object(py::none()) : py::object(py::str(cause));
  Raise(ErrorClass("FloatingPointError")(f.what(), step, named));
  throw py::error_already_set();
}

void RegisterErrorTranslation() {
  // NOLINTNEXTLINE(performance-unnecessary-value-param): pybind11's translator type
  py::register_exception_translator([](std::exception_ptr p) {
    if (!p) return;
    try {
      std::rethrow_exception(p);
    } catch (const StepFailure& f) {
      RaiseStepFailure(f);
    } catch (const InOutError& e) {
      RaiseInOutError(e);
    }
  });
}

void WarnOfOtherNames(const std::string& path, const PlacedFile& placed) {
  const std::string warning = OtherNamesWarning(placed);
  if (warning.empty()) return;
  const std::string text = path + ": " + warning;
  if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw pybind11::error_already_set();
}

}  // namespace orv::python
