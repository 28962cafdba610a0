// The switches of a run and of forces() from their Python arguments, built in
// one place, so that forces() evaluates the law exactly as run() does.
#pragma once

#include <string>

#include "core/run.h"

namespace orv::python {

// The law's switches of exp_part= and taoscope=.
LawSwitches LawSwitchesOf(bool expPart, bool taoscope);

// All switches of run(): the boundary mode by name (ValueError for an
// unknown one), the blockade and cooling, and the law's switches.
RunSwitches RunSwitchesOf(const std::string& boundary, bool blockade, bool cool, bool expPart,
                          bool taoscope);

}  // namespace orv::python
