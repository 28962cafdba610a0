// The program's errors as Python exceptions: a failing step raises
// orvanta.FloatingPointError with its step number and kind; a file error
// raises an OSError subclass (FileNotFoundError, PermissionError,
// orvanta.ReadBeyondEndError, ...) with the program's message and the file
// name.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "io/files.h"

namespace orv::python {

void RegisterErrorTranslation();

// A UserWarning, once the file is written, when the file it replaced lives
// on with its old content under other names (hard links).
void WarnOfOtherNames(const std::string& path, const PlacedFile& placed);

}  // namespace orv::python
