// The force on every slot of a state as it stands: what the first evaluation
// of the next step computes, for analysis and for trajectories that carry
// forces.
#pragma once

#include "core/global.h"
#include "core/law.h"
#include "core/lawfast.h"

namespace orv {

// The three components of the force on each of slots 1..N, present or not
// (absent slots feel the present taons as a step without blockade moves
// them), from the current positions: the evaluator and the request of the
// step, so the bits are those the step multiplies by dt, on any thread count.
// Slots beyond N are 0. Throws FloatError when the law raises one.
ForceResult ForcesOf(const GlobalState& state, const LawSwitches& law, ForceEvaluator& evaluator,
                     int threads = 0);

}  // namespace orv
