// The command line of orvanta-run.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "core/extended.h"
#include "core/run.h"
#include "io/trajectory.h"

namespace orv::cli {

enum class Action { Run, Print, Help, Version };

struct RunOptions {
  Action action = Action::Run;
  std::string input;
  int32_t steps = 1000;
  std::string output;      // empty: no output file
  std::string checkpoint;  // empty: no checkpoint
  std::optional<Extended> dt;
  RunSwitches switches;         // the law's math in it is resolved by ResolvedMath
  std::optional<LawMath> math;  // --math; else the checkpoint's, else correct
  int threads = 0;              // 0: as many as the pairs of the taons call for
  std::string trajectory;       // empty: no trajectory
  std::string log;              // empty: no energy log
  int32_t every = 10;
  TrajectorySpecies species = DefaultSpecies;
  bool forces = false;  // the trajectory's forces column
  bool quiet = false;
};

// A command line that cannot be run; what() names the option at fault.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads argv; throws UsageError. Help and Version need no file argument.
RunOptions ParseRunOptions(int argc, char** argv);

// The text of --help.
const char* UsageText();

}  // namespace orv::cli
