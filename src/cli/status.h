// Exit statuses of orvanta-run, distinct so that scripts can tell a bad
// command line from a file problem and from a run that went wrong.
#pragma once

namespace orv::cli {

enum ExitStatus : int {
  ExitOk = 0,
  ExitFloatError = 1,    // the run met a floating-point error
  ExitUsage = 2,         // the command line is wrong
  ExitFileError = 3,     // a file could not be read or written
  ExitInterrupted = 128  // plus the signal that stopped the run (130 for Ctrl-C)
};

}  // namespace orv::cli
