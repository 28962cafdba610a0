// The energy log of a run (--log FILE.csv): a header line, then one line per
// logged step with the step, the time step x dt, and the kinetic energy of
// the present taons in total and per group, so that a batch run can be
// plotted without a trajectory.
#pragma once

#include <cstdint>
#include <string>

#include "core/global.h"

namespace orv::cli {

// "step,time,energy,energy_group1,energy_group2,energy_group3".
extern const char* const EnergyLogHeader;

// The line of the state as it stands, without its line end; numbers as in a
// trajectory frame (21 significant digits, which give back every bit, and a
// full stop in any locale).
std::string EnergyLogLine(const GlobalState& state);

// Collects the lines and puts the whole file in place at Commit, atomically,
// so that an older log of that name stays as it was until the run ends. Some
// 120 bytes a line are held in memory until then.
class EnergyLog {
 public:
  explicit EnergyLog(std::string path);

  // Appends the line of the state; remembers its step.
  void Write(const GlobalState& state);
  // Step of the last line written, or -1 before the first.
  int32_t LastStep() const { return last_step_; }
  // Writes the file; throws InOutError naming it.
  void Commit() const;

 private:
  std::string path_;
  std::string text_;
  int32_t last_step_ = -1;
};

}  // namespace orv::cli
