// The program's errors as Python exceptions: a failing step raises
// orvanta.FloatingPointError with its step number and kind; a file error
// raises an OSError subclass (FileNotFoundError, PermissionError,
// orvanta.ReadBeyondEndError, ...) with the program's message and the file
// name.
#pragma once

#include <pybind11/pybind11.h>

namespace orv::python {

void RegisterErrorTranslation();

}  // namespace orv::python
