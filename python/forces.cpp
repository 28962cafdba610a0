#include "forces.h"

#include "arrays.h"
#include "core/forces.h"
#include "exceptions.h"
#include "pyrun.h"

namespace orv::python {

py::array EnsembleForces(Ensemble& e, const LawSwitches& law, int threads) {
  const GlobalState& s = e.Access();
  ForceResult r;
  try {
    r = ForcesOf(s, law, e.evaluator.Get(), ThreadsForRun(threads));
  } catch (const FloatError& f) {
    // Every slot is asked for, as in a step without blockade.
    RunSwitches sw;
    sw.law = law;
    RaiseLawFailure(f, py::none(), sw, s);
  }
  return SlotTable({&r.fx, &r.fy, &r.fz});
}

}  // namespace orv::python
