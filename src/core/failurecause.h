// What in a state makes the law fail, in words for the user: the common
// causes of a failed step (a shape parameter at 0 or below, two taons at one
// place, a taon on an empty slot's place, a number that is not finite), so
// that a message can say more than the kind of error.
#pragma once

#include <string>

#include "core/global.h"
#include "core/run.h"

namespace orv {

// The first cause found in the state as it stands, for a step with the
// switches sw; empty when none of the known causes is there.
std::string FailureCause(const GlobalState& state, const RunSwitches& sw);

}  // namespace orv
