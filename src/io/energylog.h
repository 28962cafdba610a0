// The energy log of a run (--log FILE.csv): a comment line that names the
// law's math ("# math=correct"), a header line, then one line per
// logged step with the step, the time step x dt, and the kinetic energy of
// the present taons in total and per group, so that a batch run can be
// plotted without a trajectory.
#pragma once

#include <cstdint>
#include <string>

#include "core/global.h"
#include "core/lawmath.h"
#include "io/growingfile.h"

namespace orv {

// "step,time,energy,energy_group1,energy_group2,energy_group3".
extern const char* const EnergyLogHeader;

// "# math=correct" or "# math=x87", without its line end: CSV readers skip it
// as a comment (numpy.genfromtxt by default, pandas with comment="#").
std::string EnergyLogMathLine(LawMath math);

// The line of the state as it stands, without its line end; numbers as in a
// trajectory frame (21 significant digits, which give back every bit, and a
// full stop in any locale).
std::string EnergyLogLine(const GlobalState& state);

// Writes the lines into the file as they come, one write per line, so that
// the log can be followed and holds nothing in memory. The file starts as a
// new one with the header line, which PutInPlace puts in place by name
// (GrowingFile). A line
// that cannot be written is taken back and throws InOutError naming the
// file; the log then writes nothing more.
class EnergyLog {
 public:
  EnergyLog(std::string path, LawMath math);

  // Appends the line of the state; remembers its step.
  void Write(const GlobalState& state);
  // Throws InOutError, leaving the former file as it was.
  PlacedFile PutInPlace() { return file_.PutInPlace(); }
  // Step of the last line written, or -1 before the first.
  int32_t LastStep() const { return last_step_; }
  // Closes the file; throws InOutError naming it.
  void Close() { file_.Close(); }

 private:
  GrowingFile file_;
  int32_t last_step_ = -1;
};

}  // namespace orv
