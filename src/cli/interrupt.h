// Ctrl-C, SIGTERM and SIGHUP during a run: the first of them only asks the
// run to stop after the step in progress, so that output and trajectory are
// written as of that step; a second one of the same kind ends the program at
// once, as usual. GNU parallel's --timeout, for one, sends SIGTERM.
#pragma once

namespace orv::cli {

void InstallInterruptHandler();
bool InterruptRequested();
// The signal that asked the run to stop, or 0 when none did.
int InterruptSignal();

}  // namespace orv::cli
