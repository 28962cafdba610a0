// Trajectories in extended XYZ, the plain-text format that OVITO, ASE and
// most molecular viewers read: per frame the number of present taons, a
// comment line with the column layout, time, step, the 19 run parameters and
// the law's math,
// then one row per present slot in slot order:
//
//   species  pos (3)  velo (3)  id  masses  momenta (3)
//
// The group's species name, the position, the velocity, the slot number, the
// mass 1 and the momentum, which with the mass 1 is the velocity again. OVITO
// takes velo as its Velocity and id as its Particle Identifier; ASE keeps
// velocities as momenta over masses and would leave velo aside. Every real is
// written with the 21 significant digits that read back as the same 80-bit
// value.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/global.h"
#include "core/lawfast.h"
#include "core/lawmath.h"
#include "io/growingfile.h"

namespace orv {

// Significant digits of every number of a frame: the fewest that give back
// every 80-bit value (64-bit significand) when read to the nearest.
inline constexpr int TrajectoryDigits = 21;

// The column layout of every frame, as its Properties key names it.
inline constexpr const char* TrajectoryProperties =
    "species:S:1:pos:R:3:velo:R:3:id:I:1:masses:R:1:momenta:R:3";
// The column a frame with forces adds at the end of each row: the force on
// the taon from the current positions, as the next step computes it.
inline constexpr const char* TrajectoryForcesProperty = ":forces:R:3";

// One real in the frame's number format: scientific, 21 significant digits,
// always a full stop whatever the locale ("-1.25000000000000000000e-01",
// "inf", "nan"; a NaN keeps its sign but not its payload).
std::string FormatTrajectoryNumber(Extended v);

// The species names of the three groups in a frame: "G1", "G2", "G3" unless
// chemical symbols are wanted ("H", "He", "Li"), as ASE reads only those.
using TrajectorySpecies = std::array<std::string, 3>;
inline const TrajectorySpecies DefaultSpecies = {"G1", "G2", "G3"};

// The text of one frame of the state as it stands, labelled with
// state.StepCount, the time StepCount x dt, the run parameters and the math of
// the law that made it (Math=correct or Math=x87); with the forces column when
// forces is given.
std::string TrajectoryFrame(const GlobalState& state,
                            const TrajectorySpecies& species = DefaultSpecies,
                            LawMath math = LawMath::Correct, const ForceResult* forces = nullptr);

// How a trajectory computes its forces column: the law's switches of the
// run and the threads of the evaluation (0: as many as the pairs call for).
struct TrajectoryForces {
  LawSwitches law;
  int threads = 0;
};

// Writes frames into the named file as they come, one write per frame, so a
// viewer can follow a long run and a process that dies loses no frame it
// wrote. The file starts as a new one that PutInPlace puts in place by name,
// so that the first frame can be written before anything is replaced
// (GrowingFile: links are followed, owner and permission bits kept, the
// former file replaced and never emptied in place, so that two runs given
// the same name leave one whole file). A frame that cannot be written whole
// is taken back, so the file ends with the frame before it, and InOutError
// naming the file the caller gave is thrown; the writer then writes nothing
// more.
class TrajectoryWriter {
 public:
  // With forces, every frame has the forces column; a state whose forces
  // fail to evaluate (the state before a failed step) gets NaN there. The
  // frames name the math (that of forces->law when forces are given).
  explicit TrajectoryWriter(std::string path, TrajectorySpecies species = DefaultSpecies,
                            LawMath math = LawMath::Correct,
                            std::optional<TrajectoryForces> forces = std::nullopt);

  // Appends the frame of the state; remembers its step.
  void WriteFrame(const GlobalState& state);
  // Throws InOutError, leaving the former file as it was.
  PlacedFile PutInPlace() { return file_.PutInPlace(); }
  // Step of the last frame written, or -1 before the first.
  int32_t LastStep() const { return last_step_; }
  int FrameCount() const { return frames_; }
  // Closes the file, reporting a failure of the close; nothing more is
  // written afterwards.
  void Close();

 private:
  GrowingFile file_;
  TrajectorySpecies species_;
  LawMath math_;
  std::optional<TrajectoryForces> forces_;
  std::unique_ptr<ForceEvaluator> evaluator_;  // made when forces_ is set
  int32_t last_step_ = -1;
  int frames_ = 0;
};

}  // namespace orv
