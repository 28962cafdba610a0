// Reading trajectories back: the frames of an extended XYZ file with every
// real as the 80-bit value its text stands for, so that the frames the
// program writes give back the bits of the state they were written from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/global.h"

namespace orv {

// The value of a number as a frame writes it ("1.5e-01", "-inf", "nan"),
// rounded to the nearest 80-bit value; nullopt for any other text.
std::optional<Extended> ParseTrajectoryNumber(std::string_view text);

struct TrajectoryRow {
  std::string species;  // empty when the frame has no species column
  int32_t slot = 0;     // the id column; 0 when the frame has none
  std::array<Extended, 3> position{};
  std::array<Extended, 3> velocity{};
};

struct TrajectoryFrameData {
  std::optional<int32_t> step;               // Step=
  std::optional<Extended> time;              // Time=
  std::optional<TRunParameters> parameters;  // Parameters="dt A1 .. G3"
  std::vector<TrajectoryRow> rows;
};

// Reads the frames of the named file one after the other. The columns are
// found by the names of each frame's Properties: pos and velo (both needed),
// species and id (slot numbers) when present; other columns are passed
// over. Only a regular file is opened. Failures throw InOutError naming the
// file: the open's, a read's, and for text that is no whole frame
// "line N: " and what is wrong there, with what it quotes of the file made
// printable (PrintableText).
class TrajectoryReader {
 public:
  explicit TrajectoryReader(std::string path);
  ~TrajectoryReader();
  TrajectoryReader(const TrajectoryReader&) = delete;
  TrajectoryReader& operator=(const TrajectoryReader&) = delete;

  // The next frame into frame; false at the end of the file (blank lines
  // after the last frame included), and false too at a last frame that the
  // file ends inside of (a writer killed while writing it): CutShort then
  // tells where and how, and the frames before are all whole.
  bool Next(TrajectoryFrameData& frame);
  // "line N: the last frame is cut short (...)", once Next found it so.
  const std::optional<std::string>& CutShort() const { return cutShort_; }

 private:
  bool ReadLine(std::string& line);
  void FrameLine(std::string& line, const std::string& missing);
  [[noreturn]] void Fail(const std::string& what) const;

  std::string path_;
  int fd_ = -1;
  std::string buffer_;
  std::size_t at_ = 0;
  bool end_ = false;
  bool unended_ = false;  // the last line read had no line end: the file ended in it
  long line_ = 0;
  std::optional<std::string> cutShort_;
};

}  // namespace orv
