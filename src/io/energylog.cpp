#include "io/energylog.h"

#include "core/energy.h"
#include "io/trajectory.h"

namespace orv {

const char* const EnergyLogHeader = "step,time,energy,energy_group1,energy_group2,energy_group3";

std::string EnergyLogLine(const GlobalState& state) {
  // dt may be a NaN or an infinity from a file: the time of a line must not
  // leave a flag for the next step to find.
  const KeepFloatFlags keep;
  const KineticEnergy energy = ComputeKineticEnergy(state);
  const Extended time = static_cast<Extended>(state.StepCount) * state.RunParameters.dt;
  std::string line = std::to_string(state.StepCount);
  for (const Extended v : {time, energy.total, energy.group[1], energy.group[2], energy.group[3]}) {
    line += ',';
    line += FormatTrajectoryNumber(v);
  }
  return line;
}

std::string EnergyLogMathLine(LawMath math) {
  return "# math=" + std::string(LawMathName(math));
}

EnergyLog::EnergyLog(std::string path, LawMath math) : file_(std::move(path)) {
  file_.Append(EnergyLogMathLine(math) + '\n' + EnergyLogHeader + '\n');
}

void EnergyLog::Write(const GlobalState& state) {
  file_.Append(EnergyLogLine(state) + '\n');
  last_step_ = state.StepCount;
}

}  // namespace orv
