// The program's errors as Python exceptions: a failing step raises
// orvanta.FloatingPointError with its step number and kind; a file error
// raises an OSError subclass (FileNotFoundError, PermissionError,
// orvanta.ReadBeyondEndError, ...) with the program's message and the file
// name.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "core/errors.h"
#include "core/global.h"
#include "core/run.h"
#include "io/files.h"

namespace orv::python {

namespace py = pybind11;

void RegisterErrorTranslation();

// Raises orvanta.FloatingPointError for an error f of the law in state s
// (the state before the failed step, or that of forces()) with the switches
// sw: its kind, the step (an int, or None outside a step) and, where one of
// the known causes is in s, that cause.
[[noreturn]] void RaiseLawFailure(const FloatError& f, const py::object& step,
                                  const RunSwitches& sw, const GlobalState& s);

// A UserWarning, once the file is written, when the file it replaced lives
// on with its old content under other names (hard links).
void WarnOfOtherNames(const std::string& path, const PlacedFile& placed);

}  // namespace orv::python
