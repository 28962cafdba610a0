// orvanta-run: the ensemble dynamics without a window, for batch runs,
// parameter sweeps and trajectories.
#include <cstdio>

#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/print.h"
#include "cli/session.h"
#include "cli/status.h"

int main(int argc, char** argv) {
  using namespace orv::cli;
  // First of all, so that a Ctrl-C that comes early still ends the run cleanly.
  InstallInterruptHandler();
  RunOptions options;
  try {
    options = ParseRunOptions(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "orvanta-run: %s\n", e.what());
    return ExitUsage;
  }
  switch (options.action) {
    case Action::Help:
      std::fputs(UsageText(), stdout);
      return FinishStandardOutput();
    case Action::Version:
      std::puts("orvanta-run " ORVANTA_VERSION);
      return FinishStandardOutput();
    case Action::Run:
    case Action::Print:
      break;
  }
  return RunSession(options);
}
