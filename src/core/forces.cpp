#include "core/forces.h"

namespace orv {

namespace {

// The plain law slot by slot: it names the first error in the order of the
// step, or gives the result when the flag came from work it never does.
ForceResult PlainForces(const GlobalState& state, const LawSwitches& law) {
  ForceResult r;
  for (int k = 1; k <= LawSlotCount(state); ++k) {
    r.fx[k] = ForceX(state, k, law);
    r.fy[k] = ForceY(state, k, law);
    r.fz[k] = ForceZ(state, k, law);
  }
  return r;
}

}  // namespace

ForceResult ForcesOf(const GlobalState& state, const LawSwitches& law, ForceEvaluator& evaluator,
                     int threads) {
  ForceRequest request = RequestFor(state, law);
  for (int k = 1; k <= request.slotCount; ++k) request.target[k] = true;
  ForceResult result;
  if (evaluator.Evaluate(request, result, threads)) return result;
  return PlainForces(state, law);
}

}  // namespace orv
