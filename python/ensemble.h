// An ensemble as the Python module holds it: the program's state, and what
// keeps Python code away from it while a run makes steps without the GIL.
#pragma once

#include "core/global.h"

namespace orv::python {

struct Ensemble {
  GlobalState state;
  // A run of this ensemble is going (its frame callback may be running).
  bool running = false;
  // Steps are being made with the GIL released: no Python code may read or
  // change the state until they stop. Only changed with the GIL held.
  bool stepping = false;

  // The state for Python code; throws RuntimeError while steps are made.
  GlobalState& Access();
  const GlobalState& Access() const;
};

// A new ensemble as the program starts before any file: every array zero, no
// taon present, the step counter 0.
Ensemble EmptyEnsemble();

// The ensemble of an ensemble file, as the runner reads it: every byte of the
// record (gaps included, for the next save), the Next and View copies set from
// the current arrays, the step counter 0; or of a checkpoint, taken whole.
// Throws InOutError.
Ensemble LoadEnsemble(const std::string& path);

// Writes the ensemble as an ensemble file, atomically, with the gap bytes of
// the file it was loaded from. Throws InOutError.
void SaveEnsemble(Ensemble& e, const std::string& path);

// Writes the ensemble as a checkpoint, atomically. Throws InOutError.
void SaveCheckpoint(const Ensemble& e, const std::string& path);

}  // namespace orv::python
