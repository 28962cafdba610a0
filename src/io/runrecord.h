// What a run records as it goes, for the runner and the Python module alike:
// the trajectory and the energy log, each with a line at the start, at every
// due step and at the last step. A file that cannot be written further ends
// with its last whole frame or line and a message, while the run and the
// other file go on.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/global.h"
#include "io/energylog.h"
#include "io/trajectory.h"

namespace orv {

struct RunRecordFiles {
  std::string trajectory;  // empty: none
  std::string log;         // empty: none
  TrajectorySpecies species = DefaultSpecies;
  std::optional<TrajectoryForces> forces;  // the trajectory's forces column
  LawMath math = LawMath::Correct;         // named in the frames and the log
};

class RunRecorder {
 public:
  // report gets each message line: "FILE: I/O error: ...", then "the
  // trajectory ends before step S".
  explicit RunRecorder(std::function<void(const std::string&)> report);

  // Puts the files in place; throws InOutError when one cannot be, before
  // anything is recorded.
  void Open(const RunRecordFiles& files);
  // The frame and the log line of the state as it stands.
  void Write(const GlobalState& state);
  // The last step, unless it was written already, and the files closed.
  void Finish(const GlobalState& state);
  // A file ended early or failed to close; the failures in their order.
  bool failed() const { return !failures_.empty(); }
  const std::vector<InOutError>& failures() const { return failures_; }

 private:
  template <class Writer>
  void Add(std::optional<Writer>& writer, const char* what, const GlobalState& state);
  // Its last step, unless written already, then the close.
  template <class Writer>
  void Close(std::optional<Writer>& writer, const char* what, const GlobalState& state);
  void Fail(const InOutError& e);

  std::function<void(const std::string&)> report_;
  std::optional<TrajectoryWriter> trajectory_;
  std::optional<EnergyLog> log_;
  std::vector<InOutError> failures_;
};

}  // namespace orv
