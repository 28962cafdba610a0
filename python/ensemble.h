// An ensemble as the Python module holds it: the program's state, and what
// keeps Python code away from it while a run makes steps without the GIL.
#pragma once

#include <memory>

#include "core/global.h"
#include "core/lawfast.h"
#include "core/lawmath.h"
#include "io/files.h"

namespace orv::python {

// The force evaluator of one ensemble's runs, made at its first run and kept
// for the next ones (with what it worked out about the present taons). A copy
// of an ensemble starts without one: two ensembles never share an evaluator.
class KeptEvaluator {
 public:
  KeptEvaluator() = default;
  KeptEvaluator(const KeptEvaluator&) {}
  KeptEvaluator& operator=(const KeptEvaluator&) { return *this; }
  KeptEvaluator(KeptEvaluator&&) noexcept = default;
  KeptEvaluator& operator=(KeptEvaluator&&) noexcept = default;

  ForceEvaluator& Get() {
    if (!evaluator_) evaluator_ = std::make_unique<ForceEvaluator>();
    return *evaluator_;
  }

 private:
  std::unique_ptr<ForceEvaluator> evaluator_;
};

struct Ensemble {
  GlobalState state;
  // A run of this ensemble is going (its frame callback may be running).
  bool running = false;
  // Steps are being made with the GIL released: no Python code may read or
  // change the state until they stop. Only changed with the GIL held.
  bool stepping = false;
  KeptEvaluator evaluator;
  // The law's math of its runs: that of the checkpoint it was loaded from, or
  // correctly rounded; a run given another keeps it from then on, so that its
  // checkpoints record the math that made them.
  LawMath math = LawMath::Correct;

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
PlacedFile SaveEnsemble(Ensemble& e, const std::string& path);

// Writes the ensemble as a checkpoint, atomically. Throws InOutError.
PlacedFile SaveCheckpoint(const Ensemble& e, const std::string& path);

}  // namespace orv::python
