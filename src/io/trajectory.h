// Trajectories in extended XYZ, the plain-text format that OVITO, ASE and
// most molecular viewers read: per frame the number of present taons, a
// comment line with the column layout, time and step, then one row per
// present slot with its group name, position and velocity.
#pragma once

#include <cstdint>
#include <string>

#include "core/global.h"

namespace orv {

// Significant digits of every number of a frame.
inline constexpr int TrajectoryDigits = 18;

// One real in the frame's number format: scientific, 18 significant digits,
// always a full stop whatever the locale ("-1.25000000000000000e-01", "nan").
std::string FormatTrajectoryNumber(Extended v);

// The text of one frame of the state as it stands, labelled with
// state.StepCount and the time StepCount x dt.
std::string TrajectoryFrame(const GlobalState& state);

// Writes frames to a file without ever damaging the one on disk: frames go to
// a temporary file beside it, and Commit puts that file in place with one
// rename. A writer that is destroyed without Commit removes its temporary
// file and leaves the named file as it was. Failures throw InOutError naming
// the file the caller gave.
class TrajectoryWriter {
 public:
  explicit TrajectoryWriter(std::string path);
  ~TrajectoryWriter();
  TrajectoryWriter(const TrajectoryWriter&) = delete;
  TrajectoryWriter& operator=(const TrajectoryWriter&) = delete;

  // Appends the frame of the state; remembers its step.
  void WriteFrame(const GlobalState& state);
  // Step of the last frame written, or -1 before the first.
  int32_t LastStep() const { return last_step_; }
  int FrameCount() const { return frames_; }
  // Writes what is buffered, syncs, and renames the file over the named one.
  void Commit();

 private:
  void Flush();
  void Discard() noexcept;

  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
  std::string buffer_;
  int32_t last_step_ = -1;
  int frames_ = 0;
};

}  // namespace orv
