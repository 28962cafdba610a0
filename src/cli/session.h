// One invocation of orvanta-run: read the ensemble, run it, write what was
// asked for, and answer with an exit status.
#pragma once

#include "cli/options.h"

namespace orv::cli {

// Reads options.input and prints it (Action::Print) or runs it. Messages go
// to standard error, the printed ensemble to standard output.
int RunSession(const RunOptions& options);

}  // namespace orv::cli
