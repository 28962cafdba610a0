#include "io/trajectory.h"

#include <cfenv>
#include <charconv>

namespace orv {

namespace {

constexpr const char* FrameProperties = "Properties=species:S:1:pos:R:3:velo:R:3";

int PresentCount(const GlobalState& state) {
  int count = 0;
  for (int j = 1; j <= state.TaonCount; ++j) count += state.TaonPresent[j] != 0;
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

std::string TrajectoryFrame(const GlobalState& state, const TrajectorySpecies& species) {
  // Writing a frame between two steps must not leave exception flags behind
  // (dt may be a NaN or infinity from a file) for the next step to find.
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  std::string text = std::to_string(PresentCount(state)) + '\n';
  const Extended time = static_cast<Extended>(state.StepCount) * state.RunParameters.dt;
  text += FrameProperties;
  text += " Time=" + FormatTrajectoryNumber(time);
  text += " Step=" + std::to_string(state.StepCount) + " pbc=\"F F F\"\n";
  for (int j = 1; j <= state.TaonCount; ++j) {
    if (state.TaonPresent[j] == 0) continue;
    text += species[static_cast<std::size_t>(GroupOf(j, state.TaonCount) - 1)];
    AppendNumber(text, state.TaonX[j]);
    AppendNumber(text, state.TaonY[j]);
    AppendNumber(text, state.TaonZ[j]);
    AppendNumber(text, state.TaonUX[j]);
    AppendNumber(text, state.TaonUY[j]);
    AppendNumber(text, state.TaonUZ[j]);
    text += '\n';
  }
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  return text;
}

TrajectoryWriter::TrajectoryWriter(std::string path, TrajectorySpecies species)
    : file_(std::move(path)), species_(std::move(species)) {}

void TrajectoryWriter::WriteFrame(const GlobalState& state) {
  file_.Append(TrajectoryFrame(state, species_));
  last_step_ = state.StepCount;
  ++frames_;
}

void TrajectoryWriter::Close() {
  file_.Close();
}

}  // namespace orv
