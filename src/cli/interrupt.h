// Ctrl-C during a run: the first SIGINT only asks the run to stop after the
// step in progress, so that output and trajectory are written as of that
// step; a second one ends the program at once, as usual.
#pragma once

namespace orv::cli {

void InstallInterruptHandler();
bool InterruptRequested();

}  // namespace orv::cli
