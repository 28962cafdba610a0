#include "io/trajectory.h"

#include <cfenv>
#include <charconv>
#include <limits>

#include "core/extended.h"
#include "core/forces.h"

namespace orv {

namespace {

int PresentCount(const GlobalState& state) {
  int count = 0;
  for (int j = 1; j <= SlotCount(state); ++j) count += state.TaonPresent[j] != 0;
  return count;
}

void AppendNumber(std::string& text, Extended v) {
  text += ' ';
  text += FormatTrajectoryNumber(v);
}

}  // namespace

std::string FormatTrajectoryNumber(Extended v) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific,
                                    TrajectoryDigits - 1);
  return std::string(text, result.ptr);
}

std::string TrajectoryFrame(const GlobalState& state, const TrajectorySpecies& species,
                            LawMath math, const ForceResult* forces) {
  // Writing a frame between two steps must not leave exception flags behind
  // (dt may be a NaN or infinity from a file) for the next step to find.
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  std::string text = std::to_string(PresentCount(state)) + '\n';
  const Extended time = static_cast<Extended>(state.StepCount) * state.RunParameters.dt;
  text += std::string("Properties=") + TrajectoryProperties;
  if (forces) text += TrajectoryForcesProperty;
  text += " Time=" + FormatTrajectoryNumber(time);
  text += " Step=" + std::to_string(state.StepCount) + " Parameters=\"";
  for (int k = 0; k < TRunParameters::Count; ++k) {
    if (k > 0) text += ' ';
    text += FormatTrajectoryNumber(state.RunParameters[k]);
  }
  text += "\" Math=" + std::string(LawMathName(math)) + " pbc=\"F F F\"\n";
  for (int j = 1; j <= SlotCount(state); ++j) {
    if (state.TaonPresent[j] == 0) continue;
    text += species[static_cast<std::size_t>(GroupOf(j, SlotCount(state)) - 1)];
    const Extended velocity[3] = {state.TaonUX[j], state.TaonUY[j], state.TaonUZ[j]};
    for (const Extended v : {state.TaonX[j], state.TaonY[j], state.TaonZ[j]}) AppendNumber(text, v);
    for (const Extended v : velocity) AppendNumber(text, v);
    text += ' ' + std::to_string(j) + " 1";
    for (const Extended v : velocity) AppendNumber(text, v);
    if (forces) {
      for (const Extended v : {forces->fx[j], forces->fy[j], forces->fz[j]}) AppendNumber(text, v);
    }
    text += '\n';
  }
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  return text;
}

TrajectoryWriter::TrajectoryWriter(std::string path, TrajectorySpecies species, LawMath math,
                                   std::optional<TrajectoryForces> forces)
    : file_(std::move(path)), species_(std::move(species)), math_(math), forces_(forces) {
  if (forces_) evaluator_ = std::make_unique<ForceEvaluator>();
}

namespace {

ForceResult FrameForces(const GlobalState& state, const TrajectoryForces& how,
                        ForceEvaluator& evaluator) {
  // The next step clears and reads the flags itself; the frame leaves them
  // as it found them all the same.
  const KeepFloatFlags keep;
  try {
    return ForcesOf(state, how.law, evaluator, how.threads);
  } catch (const FloatError&) {
    ForceResult none;
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    none.fx.fill(nan);
    none.fy.fill(nan);
    none.fz.fill(nan);
    return none;
  }
}

}  // namespace

void TrajectoryWriter::WriteFrame(const GlobalState& state) {
  if (forces_) {
    const ForceResult forces = FrameForces(state, *forces_, *evaluator_);
    file_.Append(TrajectoryFrame(state, species_, math_, &forces));
  } else {
    file_.Append(TrajectoryFrame(state, species_, math_));
  }
  last_step_ = state.StepCount;
  ++frames_;
}

void TrajectoryWriter::Close() {
  file_.Close();
}

}  // namespace orv
