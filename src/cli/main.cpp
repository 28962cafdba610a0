// orvanta-run: the ensemble dynamics without a window, for batch runs,
// parameter sweeps and trajectories.
#include <cstdio>

#include "cli/interrupt.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/print.h"
#include "cli/session.h"
#include "cli/status.h"
#include "io/processio.h"

namespace {

using namespace orv::cli;

int Run(int argc, char** argv) {
  RunOptions options;
  try {
    options = ParseRunOptions(argc, argv);
  } catch (const UsageError& e) {
    Report(e.what());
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

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a Ctrl-C that comes early still ends the run
  // cleanly, no file of the run takes the place of a closed standard stream,
  // and a closed pipe or the file size limit is met as a write error.
  InstallInterruptHandler();
  orv::KeepStandardDescriptors();
  orv::IgnoreWriteSignals();
  return AfterStandardError(Run(argc, argv));
}
